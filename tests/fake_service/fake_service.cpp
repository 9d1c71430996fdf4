/*
 * Answers HTTP requests from a list of scripted routes and keeps a record of each one. The server
 * hands a request to the constructor's callback, which decodes the query and calls serve; serve
 * picks a route, records the request, then builds the reply. The on... methods fill in a Route and
 * pass it to add. Routes, records and flags are shared between the test's thread and the server's,
 * so mutex_ guards them, while handlers and delays run without holding it up.
 */
#include "fake_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "http_server.h"

namespace plovrin {

namespace {

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has. The unsigned char parameters keep bytes above 127 from reaching tolower as negative values,
// which it does not allow.
bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Gives -1 for a character that is no hex digit, which formUnescape uses to tell a real escape
// from a bare "%".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "+" to a space and "%XX" to one byte: "a+b%2Fc" becomes "a b/c", as 2 * 16 + 15 is 47,
// the code of "/". A malformed or cut-off escape such as "%zz" or a final "%2" is kept as written.
std::string formUnescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits on "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its key or
// value. Repeated keys keep their values in order: "b=2&a=x&a=y" gives b: [2] and a: [x, y].
std::map<std::string, std::vector<std::string>> parseForm(std::string_view text) {
  std::map<std::string, std::vector<std::string>> out;
  while (!text.empty()) {
    auto amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string key = formUnescape(pair.substr(0, eq));
    // A key without "=" is still recorded, with an empty value. Only the first "=" splits, so
    // "a=b=c" has the value "b=c".
    std::string value = eq == std::string_view::npos ? "" : formUnescape(pair.substr(eq + 1));
    out[key].push_back(std::move(value));
  }
  return out;
}

}  // namespace

// ---- RecordedRequest ----

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalFold(key, name)) return value;
  }
  return "";
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& field) { return equalFold(field.first, name); });
}

// An absent key and a key with an empty value both give ""; look in query itself to tell them
// apart.
std::string RecordedRequest::queryValue(std::string_view key) const {
  auto found = query.find(std::string(key));
  return found == query.end() || found->second.empty() ? "" : found->second.front();
}

std::map<std::string, std::vector<std::string>> RecordedRequest::form() const { return parseForm(body); }

// Parses the whole body again on each call, and copies the value out because the parsed map is
// local.
std::string RecordedRequest::formValue(std::string_view key) const {
  auto values = form();
  auto found = values.find(std::string(key));
  return found == values.end() || found->second.empty() ? "" : found->second.front();
}

nlohmann::ordered_json RecordedRequest::json() const {
  try {
    return nlohmann::ordered_json::parse(body);
  } catch (const std::exception& error) {
    ADD_FAILURE() << method << " " << path << ": the body is not JSON (" << error.what() << "): " << body;
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  }
}

// The pointer leads into this record's own parts. Since last() and requests() return copies, keep
// the copy in a variable for as long as the pointer is used.
const RecordedPart* RecordedRequest::part(std::string_view name) const {
  for (const auto& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// ---- routes ----

struct FakeService::Route {
  // The order is the precedence: serve compares these as integers and the smaller one wins.
  enum class Kind { exact, prefix, predicate };
  Kind kind = Kind::exact;
  std::string method;
  std::string path;  // the path or the prefix
  Predicate predicate;
  std::string label;
  Handler handler;                 // or
  std::vector<FakeReply> replies;  // a sequence
  // Changed and read under the service's mutex_. It selects the next reply of a sequence and tells
  // unusedRoutes whether the route was reached.
  size_t calls = 0;

  // serve calls this with mutex_ held, so a predicate must not call back into the service: the
  // mutex is not recursive.
  bool matches(const RecordedRequest& request) const {
    if (method != "*" && method != request.method) return false;
    switch (kind) {
      case Kind::exact:
        return request.path == path;
      case Kind::prefix:
        return request.path.starts_with(path);
      case Kind::predicate:
        return predicate(request);
    }
    return false;
  }
};

// The default label is built before the lock, while no other thread can see the route. Routes are
// appended, and serve relies on that order to let later ones win.
FakeService& FakeService::add(std::shared_ptr<Route> route) {
  if (route->label.empty()) route->label = route->method + " " + route->path;
  std::lock_guard lock(mutex_);
  routes_.push_back(std::move(route));
  return *this;
}

// A fixed reply is a sequence of one, which repeats for every call.
FakeService& FakeService::on(std::string method, std::string path, FakeReply reply, std::string label) {
  return onSequence(std::move(method), std::move(path), {std::move(reply)}, std::move(label));
}

FakeService& FakeService::on(std::string method, std::string path, Handler handler, std::string label) {
  auto route = std::make_shared<Route>();
  route->method = std::move(method);
  route->path = std::move(path);
  route->handler = std::move(handler);
  route->label = std::move(label);
  return add(std::move(route));
}

FakeService& FakeService::onSequence(std::string method, std::string path, std::vector<FakeReply> replies,
                                     std::string label) {
  // serve indexes with replies.size() - 1, which would wrap around on an empty list, so an empty
  // sequence answers 204 instead.
  if (replies.empty()) replies.push_back(empty(204));
  auto route = std::make_shared<Route>();
  route->method = std::move(method);
  route->path = std::move(path);
  route->replies = std::move(replies);
  route->label = std::move(label);
  return add(std::move(route));
}

FakeService& FakeService::onPrefix(std::string method, std::string prefix, FakeReply reply,
                                   std::string label) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::prefix;
  route->method = std::move(method);
  route->path = std::move(prefix);
  route->replies = {std::move(reply)};
  route->label = std::move(label);
  // Set here rather than left to add, so that the "*" marks the route as a prefix in messages.
  if (route->label.empty()) route->label = route->method + " " + route->path + "*";
  return add(std::move(route));
}

FakeService& FakeService::onPrefix(std::string method, std::string prefix, Handler handler,
                                   std::string label) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::prefix;
  route->method = std::move(method);
  route->path = std::move(prefix);
  route->handler = std::move(handler);
  route->label = std::move(label);
  if (route->label.empty()) route->label = route->method + " " + route->path + "*";
  return add(std::move(route));
}

FakeService& FakeService::onMatch(std::string method, Predicate predicate, Handler handler,
                                  std::string label) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::predicate;
  route->method = std::move(method);
  route->predicate = std::move(predicate);
  route->handler = std::move(handler);
  route->label = std::move(label);
  if (route->label.empty()) route->label = route->method + " (predicate)";
  return add(std::move(route));
}

// Also drops the call counts, so unusedRoutes forgets these routes. A request already being
// answered keeps its route alive through its own shared_ptr.
void FakeService::clearRoutes() {
  std::lock_guard lock(mutex_);
  routes_.clear();
}

void FakeService::setStrict(bool strict) {
  std::lock_guard lock(mutex_);
  strict_ = strict;
}

// ---- replies ----

FakeReply FakeService::json(int status, std::string body,
                            std::vector<std::pair<std::string, std::string>> headers) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  return reply;
}

FakeReply FakeService::text(int status, std::string body, std::string contentType) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

FakeReply FakeService::empty(int status) {
  FakeReply reply;
  reply.status = status;
  // Clears the JSON default of FakeReply, so that no Content-Type is sent.
  reply.contentType = "";
  return reply;
}

FakeReply FakeService::redirect(int status, std::string location) {
  FakeReply reply = empty(status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

// ---- records ----

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so the caller can read it while further requests arrive.
  return requests_;
}

std::vector<RecordedRequest> FakeService::requests(std::string_view method, std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (const auto& request : requests_) {
    if (request.method == method && request.path == path) out.push_back(request);
  }
  return out;
}

size_t FakeService::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

size_t FakeService::count(std::string_view method, std::string_view path) const {
  // Takes no lock of its own: requests() locks mutex_, and locking it twice on one thread is not
  // allowed.
  return requests(method, path).size();
}

RecordedRequest FakeService::last() const {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) {
    ADD_FAILURE() << "FakeService: no request was received";
    return RecordedRequest{};
  }
  return requests_.back();
}

void FakeService::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// ---- serving ----

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> FakeService::unusedRoutes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> unused;
  for (auto it = routes_.begin(); it != routes_.end(); ++it) {
    const auto& route = **it;
    // A route that a later one of the same method and path replaced was meant to go unused.
    const bool replaced =
        route.kind != Route::Kind::predicate &&
        std::any_of(std::next(it), routes_.end(), [&](const auto& later) {
          // Kind is compared too, so an exact route and a prefix route with the same text do not
          // count as replacing each other. Predicates cannot be compared, so they are left out
          // above.
          return later->kind == route.kind && later->method == route.method && later->path == route.path;
        });
    if (route.calls == 0 && !replaced) unused.push_back(route.label);
  }
  return unused;
}

// Chooses the route and records the request under one lock, then runs the handler and the delay
// outside that block. A request is thus already counted while its reply is still pending, and is
// recorded even when no route matches.
FakeReply FakeService::serve(RecordedRequest request) {
  std::shared_ptr<Route> route;
  FakeReply reply;
  bool strict = true;
  {
    std::lock_guard lock(mutex_);
    strict = strict_;
    // Goes from newest to oldest, and a candidate must be strictly better to displace the current
    // choice, so a tie stays with the route added last. With prefixes "/v1/" and "/v1/a/", a
    // request for "/v1/a/c" takes the longer one whichever was added first.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
      const auto& candidate = *it;
      if (!candidate->matches(request)) continue;
      if (!route || static_cast<int>(candidate->kind) < static_cast<int>(route->kind) ||
          (candidate->kind == Route::Kind::prefix && route->kind == Route::Kind::prefix &&
           candidate->path.size() > route->path.size())) {
        route = candidate;
      }
    }
    if (route) {
      request.route = route->label;
      size_t call = route->calls++;
      // Past the end the last reply repeats: with two replies, calls 0, 1 and 2 take indexes 0, 1
      // and 1.
      if (!route->handler) reply = route->replies[std::min(call, route->replies.size() - 1)];
    }
    requests_.push_back(request);
  }
  if (!route) {
    if (strict) ADD_FAILURE() << "FakeService: no route expects " << request.method << " " << request.path;
    return json(strict ? 599 : 404, R"({"message":"FakeService: no route for this request"})");
  }
  // Runs unlocked, so several requests can be inside the same handler at once and it may query the
  // service. State that a handler shares needs its own synchronisation.
  if (route->handler) reply = route->handler(request);
  if (reply.delay.count() > 0) {
    std::unique_lock lock(mutex_);
    // The wait releases mutex_, so other requests are served meanwhile. The condition covers both
    // spurious wakeups and a stop that came before the wait began.
    stopped_.wait_for(lock, reply.delay, [&] { return stopping_; });
  }
  return reply;
}

FakeService::FakeService()
    : server_(std::make_unique<HTTPServer>([this](RecordedRequest& request) {
        // Decoded before serve, so that predicates and handlers can already read the query.
        request.query = parseForm(request.rawQuery);
        return serve(std::move(request));
      })) {
  port_ = server_->port();
  if (port_ <= 0) ADD_FAILURE() << "FakeService: could not listen on 127.0.0.1";
}

FakeService::~FakeService() {
  {
    // Set under the mutex so that a delayed reply cannot check the flag, miss the notification and
    // then sleep for its full delay.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // Stops the server before the routes and records it uses go.
  server_.reset();
}

}  // namespace plovrin
