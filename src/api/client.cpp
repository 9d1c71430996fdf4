/*
 * Sends requests to the service through a transport and turns the replies into JSON, records or
 * errors. Do, Upload, read and Download build an Outgoing and pass it to deliver, which sends it
 * with the current token and, on a 401, renews the tokens and sends it once more. send makes one
 * exchange, turns statuses from 400 up into errors and checks the content type when asked. Replies
 * are then decoded through Decode, pick or outcomeOf. The tokens are shared state under
 * tokensMutex_, and renewing_ lets one renewal run at a time.
 */
#include "api/client.h"

#include <fmt/format.h>

#include "api/body.h"
#include "api/oauth.h"
#include "api/record_reply.h"
#include "api/redirects.h"
#include "build_info.h"

namespace plovrin::api {

namespace {

// endpoint adds "/v1/" itself, so a base address that kept its slash would give "//v1/".
std::string trimTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Hands the body of a successful JSON reply to the Client's reader as it arrives.
class ReaderOfReply : public BodyReader {
 public:
  explicit ReaderOfReply(ReplyReader& reader) : reader_(reader) {}

  // Takes only 2xx replies of a JSON type. The others are left whole for send, which needs the
  // body of a refusal to build its error and reports a wrong content type.
  bool wants(int status, const Header& header) override {
    if (status < 200 || status >= 300 || header.get("Content-Type").find("json") == std::string::npos) {
      return false;
    }
    reader_.start(status);
    return true;
  }
  // The result can only say stop or go on, so the reader's error is kept in failure, where send
  // picks it up after the exchange.
  bool read(std::string_view bytes) override {
    auto taken = reader_.read(bytes);
    if (!taken) failure = taken.error();
    return taken.ok();
  }

  std::optional<Error> failure;  // what the reader said when it stopped the exchange

 private:
  ReplyReader& reader_;
};

// Runs a decoder, turning an exception of the JSON library into an error.
plovrin::Status runDecoder(const Decoder& destination, const JSON& value) {
  // Decoders may use calls of nlohmann that throw on a wrong type. Caught here, such an exception
  // becomes an ordinary Status and never leaves the Client.
  try {
    return destination(value);
  } catch (const std::exception& error) {
    return Error(jsonErrorText(error));
  }
}

plovrin::Status requireObject(const JSON& value) {
  if (!value.is_object()) return errorf("expected a JSON object, got {}", value.type_name());
  return ok();
}

}  // namespace

// ---- records ----

PLOVRIN_RECORD(Tokens, field("access_token", &Tokens::AccessToken),
               field("refresh_token", &Tokens::RefreshToken))
PLOVRIN_RECORD(Account, field("name", &Account::Name), field("username", &Account::Username),
               field("email", &Account::Email))
PLOVRIN_RECORD(Outcome, field("message", &Outcome::Message),
               field("trashItem", &Outcome::TrashItem, kOmitEmpty))

// ---- decoding replies ----

Error unexpectedReply(int status, const Error& cause) {
  return wrap(fmt::format("unexpected response from the API (status {}, not the JSON expected): ", status),
              cause);
}

// An empty body is a success that leaves the destination as it was, so a 204 gives a record with
// its defaults. Without a decoder the body is not even parsed.
plovrin::Status Response::Decode(const Decoder& destination) const {
  if (Body.empty() || !destination) return ok();
  auto value = parseBody(Body);
  if (!value) return unexpectedReply(StatusCode, value.error());
  if (auto decoded = runDecoder(destination, *value); !decoded)
    return unexpectedReply(StatusCode, decoded.error());
  return ok();
}

// Gives the first of the names that is present and not null: with "data" and "user", {"data":
// null, "user": {}} gives the user. None found is an empty optional, not an error, and so is an
// empty body; a body that is not an object fails.
Result<std::optional<JSON>> pick(const Response& response, const std::vector<std::string>& names) {
  JSON members = JSON::object();
  PLOVRIN_CHECK(response.Decode([&](const JSON& value) -> plovrin::Status {
    PLOVRIN_CHECK(requireObject(value));
    members = value;
    return ok();
  }));
  for (const auto& name : names) {
    auto found = members.find(name);
    if (found != members.end() && !found->is_null()) return std::optional<JSON>(*found);
  }
  return std::optional<JSON>();
}

// A missing member leaves the destination untouched and succeeds, so a caller that needs the
// member has to check for it.
plovrin::Status pick(const Response& response, const Decoder& destination,
                     const std::vector<std::string>& names) {
  PLOVRIN_TRY(auto member, pick(response, names));
  if (!member || !destination) return ok();
  if (auto decoded = runDecoder(destination, *member); !decoded)
    return unexpectedReply(response.StatusCode, decoded.error());
  return ok();
}

// The message is read leniently: a body that does not parse, or a message that is not text, just
// leaves it empty. The record is decoded strictly, but only when a destination is given.
Result<Outcome> outcomeOf(const Response& response, const Decoder& destination,
                          const std::vector<std::string>& names) {
  Outcome outcome;
  if (auto value = parseBody(response.Body); value && value->is_object()) {
    auto found = value->find("message");
    if (found != value->end() && found->is_string()) outcome.Message = found->get<std::string>();
  }
  outcome.TrashItem = response.Header.get("Plovrin-Trash-Item");
  if (!destination) return outcome;
  if (names.empty()) {
    PLOVRIN_CHECK(response.Decode(destination));
  } else {
    PLOVRIN_CHECK(pick(response, destination, names));
  }
  return outcome;
}

// ---- the client ----

JSONBody::JSONBody(const JSON& value) : value_(value) {}
JSONBody::JSONBody(const std::optional<JSON>& value) {
  if (value) value_ = RawJSON(*value);
}

Client::Client(ClientOptions options)
    : BaseURL(trimTrailingSlashes(std::move(options.BaseURL))),
      Locale(std::move(options.Locale)),
      UserAgent(std::move(options.UserAgent)),
      Timeout(options.Timeout),
      transport_(options.Transport ? std::move(options.Transport) : newDefaultTransport()),
      token_(std::move(options.Token)),
      refreshToken_(std::move(options.RefreshToken)) {}

std::string Client::token() const {
  std::lock_guard lock(tokensMutex_);
  return token_;
}

std::string Client::refreshToken() const {
  std::lock_guard lock(tokensMutex_);
  return refreshToken_;
}

// Both change under one lock, and the getters return copies, so a request keeps the token it
// started with while another thread renews.
void Client::setTokens(const Tokens& tokens) {
  std::lock_guard lock(tokensMutex_);
  token_ = tokens.AccessToken;
  refreshToken_ = tokens.RefreshToken;
}

// The path goes in as given, so callers must have escaped its segments.
std::string Client::endpoint(std::string_view path, const Query& query) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string url = BaseURL + "/v1/" + std::string(path);
  if (std::string encoded = encodeQuery(query); !encoded.empty()) url += "?" + encoded;
  return url;
}

// A body that cannot be encoded, such as text that is not valid UTF-8, fails here before anything
// is sent.
Result<Response> Client::Do(const Context& ctx, std::string_view method, std::string_view path,
                            const Query& query, const JSONBody& body) {
  Outgoing request{std::string(method), endpoint(path, query), "", ""};
  if (!body.empty()) {
    auto encoded = encodeBody(body.value());
    if (!encoded) return wrap("encode request: ", encoded.error());
    request.body = std::move(*encoded);
    request.contentType = "application/json";
  }
  return deliver(ctx, request, true);
}

plovrin::Status Client::Send(const Context& ctx, std::string_view method, std::string_view path,
                             const JSONBody& body, const Decoder& destination) {
  PLOVRIN_TRY(auto response, Do(ctx, method, path, {}, body));
  return response.Decode(destination);
}

plovrin::Status Client::get(const Context& ctx, std::string_view path, const Query& query,
                            const Decoder& destination, const std::vector<std::string>& names) {
  PLOVRIN_TRY(auto response, Do(ctx, "GET", path, query));
  if (!names.empty()) return pick(response, destination, names);
  return response.Decode(destination);
}

Result<Outcome> Client::change(const Context& ctx, std::string_view method, std::string_view path,
                               const JSONBody& body, const Decoder& destination,
                               const std::vector<std::string>& names) {
  PLOVRIN_TRY(auto response, Do(ctx, method, path, {}, body));
  return outcomeOf(response, destination, names);
}

Result<Form> Client::form(const Context& ctx, std::string_view path, const Query& query) {
  Form form;
  PLOVRIN_CHECK(get(ctx, path, query, into(form), {"form"}));
  return form;
}

// The request always travels as POST; any other method goes along in the form field "_method", so
// a PUT is a POST with _method=PUT.
Result<Response> Client::Upload(const Context& ctx, std::string_view method, std::string_view path,
                                const Query& fields, const std::vector<File>& files) {
  std::vector<std::pair<std::string, std::string>> extra;
  if (method != "POST") extra.emplace_back("_method", std::string(method));
  MultipartBody form = writeMultipart(randomBoundary(), fields, extra, files);
  Outgoing request{"POST", endpoint(path), std::move(form.body), std::move(form.contentType)};
  return deliver(ctx, request, true);
}

Result<Response> Client::read(const Context& ctx, std::string_view path, const Query& query,
                              ReplyReader& reader) {
  Outgoing request{"GET", endpoint(path, query), "", ""};
  return deliver(ctx, request, true, &reader);
}

// Passes false for checkContent, so a picture is accepted as well as JSON.
Result<Response> Client::Download(const Context& ctx, std::string_view path, const Query& query) {
  Outgoing request{"GET", endpoint(path, query), "", ""};
  return deliver(ctx, request, false);
}

Result<Account> Client::Me(const Context& ctx) {
  Account account;
  PLOVRIN_CHECK(get(ctx, "me", {}, into(account), {"data", "user"}));
  return account;
}

Result<Response> Client::deliver(const Context& ctx, const Outgoing& request, bool checkContent,
                                 ReplyReader* reader) {
  // The token is remembered because renew compares it with the current one to see whether another
  // thread has already renewed.
  std::string used = token();
  auto first = send(ctx, request, used, checkContent, reader);
  if (!first) {
    // A refusal is read whole, so nothing of it went to the reader.
    auto* refused = errorAs<ServiceError>(first.error());
    if (refused && refused->Status == 401) {
      // When no renewal is possible the first 401 is returned. The second attempt's result is
      // final, so a service that keeps refusing cannot cause a loop.
      PLOVRIN_TRY(auto renewed, renew(ctx, used));
      if (renewed) return send(ctx, request, token(), checkContent, reader);
    }
  }
  return first;
}

Result<bool> Client::renew(const Context& ctx, const std::string& usedToken) {
  std::lock_guard lock(renewing_);
  std::string current = token();
  // Two threads refused with token A both come here. The first renews to B; the second then finds
  // B, not A, and retries with it without using the refresh token again. An empty token means
  // there is nothing to retry with.
  if (current != usedToken) return !current.empty();
  std::string refresh = refreshToken();
  if (refresh.empty()) return false;
  auto tokens = Renew(ctx, refresh);
  if (!tokens) {
    // Given up with Ctrl+C is not "signed out".
    if (errorAs<CancelledError>(tokens.error())) return tokens.error();
    // The refresh token was refused, but Reload may hold a newer pair. Both tokens must differ
    // from the ones that failed, or the retry would only repeat the refusal.
    if (isOAuthError(tokens.error(), kInvalidGrant) && Reload) {
      auto kept = Reload();
      if (kept && !kept->AccessToken.empty() && kept->RefreshToken != refresh &&
          kept->AccessToken != usedToken) {
        setTokens(*kept);
        return true;
      }
    }
    return false;
  }
  setTokens(*tokens);
  // Called after the new tokens are in place and still under renewing_, so calls for two renewals
  // cannot overlap.
  if (Renewed) Renewed(*tokens);
  return true;
}

Result<Response> Client::send(const Context& ctx, const Outgoing& outgoing, const std::string& token,
                              bool checkContent, ReplyReader* reader) {
  HTTPRequest request;
  request.method = outgoing.method;
  request.url = outgoing.url;
  request.body = outgoing.body;
  request.header.add("Accept", "application/json");
  request.header.add("User-Agent", UserAgent);
  if (!outgoing.contentType.empty()) request.header.add("Content-Type", outgoing.contentType);
  if (!token.empty()) request.header.add("Authorization", "Bearer " + token);
  if (!Locale.empty()) request.header.add("Accept-Language", Locale);

  // The request holds only a pointer to this adapter, so it has to live until the exchange is
  // over.
  std::optional<ReaderOfReply> readerOfReply;
  if (reader) request.reader = &readerOfReply.emplace(*reader);
  auto exchanged = exchange(*transport_, ctx, std::move(request), Timeout);
  // Checked before the exchange's own result: when the reader stopped it, the reader's error is
  // the cause.
  if (readerOfReply && readerOfReply->failure) return *readerOfReply->failure;
  PLOVRIN_TRY(auto reply, std::move(exchanged));
  // Comes before the content check, so a refusal with an HTML body still keeps its status.
  if (reply.status >= 400) return newError(reply.status, reply.body);
  std::string contentType = reply.header.get("Content-Type");
  if (checkContent && !reply.body.empty() && contentType.find("json") == std::string::npos) {
    return errorf("unexpected response from {} (status {}, {}): is --host the API (e.g. {})?", BaseURL,
                  reply.status, contentType, build::kDefaultEndpoint);
  }
  if (reader) {
    // A body the transport kept whole goes to the reader in one piece.
    if (!reply.bodyRead && !reply.body.empty()) {
      reader->start(reply.status);
      PLOVRIN_CHECK(reader->read(reply.body));
    }
    // Also reached when the body was empty, so the reader learns of the end of every accepted
    // reply.
    PLOVRIN_CHECK(reader->end());
  }
  return Response{reply.status, std::move(reply.header), std::move(reply.body)};
}

}  // namespace plovrin::api
