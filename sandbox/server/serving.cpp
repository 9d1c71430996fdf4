/*
 * Turns one HTTP request into a call of a route's handler and writes the outcome back. The address
 * and body are decoded and the route is found before the lock is taken, so a malformed or
 * unroutable request is answered without waiting for others. The token check and the handler then
 * share one transaction. Failures on either side of the lock become JSON through errorReply().
 */
#include "sandbox/server/serving.h"

#include <fmt/format.h>

#include <algorithm>

namespace plovrin::sandbox {

namespace {

// The raw segments of a path, decoded one by one so that an escaped "/" stays inside its segment.
std::optional<std::vector<std::string>> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      // For "/v1/a%2Fb" the segments are "v1" and "a/b"; decoding before splitting would give
      // three. One piece that cannot be decoded fails the whole path, which is answered with 400.
      auto decoded = percentDecode(path.substr(start, end - start), false);
      if (!decoded) return std::nullopt;
      segments.push_back(std::move(*decoded));
    }
    start = end + 1;
  }
  return segments;
}

// Changes ASCII letters only, whatever the locale. Router compares methods exactly, so a form's
// "delete" has to become "DELETE" before the lookup.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Only a Refusal brings its own status and field messages; any other error becomes a 500 with an
// empty "errors" object.
Reply errorReply(const Error& error) {
  int status = 500;
  JSON errors = JSON::object();
  if (auto* refusal = errorAs<Refusal>(error)) {
    status = refusal->status;
    for (const auto& [field, messages] : refusal->fields) errors[field] = messages;
  }
  std::string message = status == 500 ? "The sandbox failed: " + error.message() : error.message();
  Reply reply = jsonReply(JSON{{"message", message}, {"errors", errors}}, status);
  if (status == 401) reply.headers.emplace_back("WWW-Authenticate", "Bearer");
  return reply;
}

std::string dumpJSON(const JSON& value) {
  // Texts sent by clients may hold bytes that are not UTF-8; they are replaced, never fatal.
  return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
}

void write(const Reply& reply, httplib::Response& response) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  // Tests whether raw is set, not whether it has text, so an empty page or file is still sent with
  // its own content type.
  if (reply.raw) {
    response.set_content(*reply.raw, reply.contentType);
  } else {
    response.set_content(dumpJSON(reply.body), "application/json");
  }
}

// Reads the body into call.body and call.uploads; the error reply when it cannot be read.
std::optional<Reply> readBody(const httplib::Request& request, Call& call, bool& isForm) {
  std::string type = request.get_header_value("Content-Type");
  isForm = false;
  if (request.is_multipart_form_data()) {
    isForm = true;
    FormPairs pairs;
    // httplib keeps the parts in a multimap, so they come sorted by name. A part with an empty
    // filename counts as a plain field, including a file input that was left empty.
    for (const auto& [name, part] : request.files) {
      if (part.filename.empty()) {
        pairs.emplace_back(name, part.content);
      } else {
        call.uploads.push_back(Upload{name, part.filename, part.content_type, part.content});
      }
    }
    call.body = formObject(pairs);
    return std::nullopt;
  }
  // Matches only the start of the header, so a parameter such as "; charset=utf-8" may follow.
  if (type.find("application/x-www-form-urlencoded") == 0) {
    isForm = true;
    auto pairs = parseQuery(request.body);
    if (!pairs) return errorReply(refuse(400, "The form in the request body is not well encoded."));
    call.body = formObject(*pairs);
    return std::nullopt;
  }
  // A blank body leaves call.body as the empty object, so handlers can look up keys either way.
  // This comes before the type check so that a request without a body is not refused for its
  // Content-Type.
  bool blank = std::all_of(request.body.begin(), request.body.end(),
                           [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
  if (blank) return std::nullopt;
  // A body with no Content-Type is tried as JSON.
  if (!type.empty() && type.find("json") == std::string::npos) {
    return errorReply(refuse(415, "Send the request body as JSON (application/json) or as a form."));
  }
  try {
    call.body = JSON::parse(request.body);
  } catch (const JSON::exception& e) {
    return errorReply(refuse(400, fmt::format("The request body is not valid JSON: {}", e.what())));
  }
  // Arrays and bare values are valid JSON but are refused here, so handlers can rely on an object.
  if (!call.body.is_object()) return errorReply(refuse(400, "The request body must be a JSON object."));
  return std::nullopt;
}

}  // namespace

void serveRequest(const Router& router, Store& store, const httplib::Request& request,
                  httplib::Response& response) {
  // Call reads the clock once, before any wait for the lock, so everything in the request shares
  // one time.
  Call call(*store.db, store.settings);
  std::string_view target = request.target;
  size_t mark = target.find('?');
  auto segments = pathSegments(target.substr(0, mark));
  // Without a "?" mark is npos: the path above is the whole target and the query is empty.
  std::optional<FormPairs> query =
      mark == std::string_view::npos ? FormPairs{} : parseQuery(target.substr(mark + 1));
  if (!segments || !query)
    return write(errorReply(refuse(400, "The address is not well encoded.")), response);
  call.query = std::move(*query);
  std::string host = request.get_header_value("Host");
  call.baseURL =
      "http://" + (host.empty() ? request.local_addr + ":" + std::to_string(request.local_port) : host);

  bool isForm = false;
  if (auto failed = readBody(request, call, isForm)) return write(*failed, response);
  // HEAD runs the GET handler; httplib leaves the body out of the response.
  call.method = request.method == "HEAD" ? "GET" : request.method;
  // Only a POST form can change its verb: "_method=delete" is routed as DELETE. The key is then
  // erased so that the handler does not take it for a field.
  if (call.method == "POST" && isForm && call.body.contains("_method") && call.body["_method"].is_string()) {
    call.method = upper(call.body["_method"].get<std::string>());
    call.body.erase("_method");
  }

  Router::Match route = router.find(call.method, *segments);
  if (!route.handler) {
    if (route.pathKnown) {
      return write(errorReply(refuse(405, fmt::format("The {} method is not supported here.", call.method))),
                   response);
    }
    return write(errorReply(notFound("There is nothing at this address.")), response);
  }
  call.params = std::move(route.params);
  call.token = bearerToken(request.get_header_value("Authorization"));

  // Raised before blocking and lowered once the lock is held, so the count leaves out the request
  // that is running.
  ++store.requestsWaiting;
  std::lock_guard<std::mutex> guard(store.lock);
  --store.requestsWaiting;
  Database& db = *store.db;
  auto run = [&]() -> Result<Reply> {
    PLOVRIN_CHECK(db.begin());
    // Call::me() dereferences call.user without a check, so only handlers of signedIn routes may
    // use it.
    if (route.access == Access::signedIn) {
      PLOVRIN_TRY(auto user, bearerUser(db, call.token, call.now));
      if (!user) return refuse(401, "Unauthenticated.");
      call.user = *user;
    }
    // Only an error Result skips the commit. A handler that returns a Reply with status 404 or 400
    // still has its changes committed.
    auto reply = (*route.handler)(call);
    if (!reply) return reply;
    PLOVRIN_CHECK(db.commit());
    return reply;
  };
  Result<Reply> reply = errorf("no reply");
  try {
    reply = run();
  } catch (const std::exception& e) {
    // A fault of the sandbox itself; the request is undone and the server goes on.
    reply = errorf("{}", e.what());
  }
  if (!reply) {
    db.rollback();
    return write(errorReply(reply.error()), response);
  }
  write(*reply, response);
}

}  // namespace plovrin::sandbox
