// Client: the one way to the service. It builds addresses under "/v1/", sets the
// headers, sends JSON or multipart bodies, reads whole replies, turns error replies into
// ServiceError, and renews an expired access token once, transparently, with the refresh token.
// The sign-in server under "/oauth/" is reached through oauth() (oauth.cpp).
//
// Every operation that sends takes a Context first; a cancelled context ends the exchange at
// once with cancelledError(). A Client may be used from several threads at once.
//
// Replies are decoded through a Decoder, a function that reads the JSON into the caller's
// record; into(destination) of api/record_reply.h makes one for anything the record codec reads:
//   Account account;
//   PLOVRIN_CHECK(client.get(ctx, "me", {}, into(account), {"data", "user"}));
// Only the JSON library's forward declarations come with this header; a file that builds or
// reads JSON values includes the library (or support/record_codec.h) itself.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/multipart.h"
#include "api/service_error.h"
#include "api/transport.h"
#include "api/url.h"
#include "support/context.h"
#include "support/json.h"
#include "support/record.h"
#include "support/result.h"

namespace plovrin::api {

// Reads a JSON value into a destination; an error when the value does not fit.
using Decoder = std::function<plovrin::Status(const JSON&)>;

// A service form description: a map from a key to any JSON value, keys sorted.
using Form = std::map<std::string, JSON>;

// The access token and refresh token of a sign-in (JSON "access_token", "refresh_token").
struct Tokens {
  std::string AccessToken;
  std::string RefreshToken;
};
PLOVRIN_DECLARE_RECORD(Tokens);

// The signed-in person (JSON "name", "username", "email").
struct Account {
  std::string Name;
  std::string Username;
  std::string Email;
};
PLOVRIN_DECLARE_RECORD(Account);

// The reply to a change: its "message" member and the trash item that the change created
// (reply header "Plovrin-Trash-Item"; JSON "trashItem", omitted when empty).
struct Outcome {
  std::string Message;
  std::string TrashItem;
};
PLOVRIN_DECLARE_RECORD(Outcome);

// A reply that was not an error.
struct Response {
  int StatusCode = 0;  // named so that it does not hide the Status type
  api::Header Header;  // names matched without regard to case
  std::string Body;    // all bytes of the reply

  // An empty body decodes to nothing and is no error; otherwise the JSON is read into the
  // destination, and a failure says "unexpected response from the API (status %d, not the JSON
  // expected): %w".
  plovrin::Status Decode(const Decoder& destination) const;
};

// The error of a reply that is not the JSON expected: "unexpected response from the API (status
// 200, not the JSON expected): <cause>".
Error unexpectedReply(int status, const Error& cause);

// Reads a reply's body as it arrives (Client::read), so that a large reply is never held whole.
// An error it returns ends the exchange and is returned as it is.
class ReplyReader {
 public:
  virtual ~ReplyReader() = default;
  // The reply's status, before the first piece of its body.
  virtual void start(int status) = 0;
  virtual plovrin::Status read(std::string_view bytes) = 0;
  // The body has ended; also when it was empty (start and read were then not called).
  virtual plovrin::Status end() = 0;
};

// Decodes the first member of the reply's object, among names in order, that is present and not
// null into the destination; when none is, the destination is left alone and there is no error.
// ("topic", "data" reads a topic that one route wraps in "topic" and another in "data".)
plovrin::Status pick(const Response& response, const Decoder& destination,
                     const std::vector<std::string>& names);
// The same member as a value: nullopt when none of the names is present and not null.
Result<std::optional<JSON>> pick(const Response& response, const std::vector<std::string>& names);

// The outcome of a change reply: "message" (ignored when it cannot be read) and the trash item
// header; with a destination, also the reply (or the first present of names) decoded into it.
Result<Outcome> outcomeOf(const Response& response, const Decoder& destination = nullptr,
                          const std::vector<std::string>& names = {});

// A request's JSON body, or none. It is made implicitly from a JSON value or an optional one, so
// callers pass what they built, and it keeps this header free of the JSON library.
class JSONBody {
 public:
  JSONBody() = default;
  JSONBody(std::nullopt_t) {}                  // NOLINT: implicit by design
  JSONBody(const JSON& value);                 // NOLINT
  JSONBody(const std::optional<JSON>& value);  // NOLINT

  bool empty() const { return value_.absent(); }
  const JSON& value() const { return value_.value(); }

 private:
  RawJSON value_;
};

// What a Client is made from (App.newClient fills it).
struct ClientOptions {
  std::string BaseURL;  // the host; trailing "/" are trimmed
  std::string Token;
  std::string RefreshToken;
  std::string Locale;  // sent as "Accept-Language" when non-empty
  std::string UserAgent = "plovrin-cli";
  std::chrono::milliseconds Timeout = std::chrono::seconds(30);  // per request, redirects included
  std::shared_ptr<api::Transport> Transport;                     // default: newDefaultTransport()
};

class Client {
 public:
  explicit Client(ClientOptions options);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string BaseURL;
  const std::string Locale;
  const std::string UserAgent;
  const std::chrono::milliseconds Timeout;
  // Called after each successful renewal, with the renewing lock held. Set it before the
  // Client is used from several threads.
  std::function<void(const Tokens&)> Renewed;
  // Called, with the renewing lock held, when the sign-in server refuses the refresh token as
  // used up or unknown ("invalid_grant"): another run sharing the kept sign-in may have renewed
  // it first. Gives the pair kept now; when it differs from the one refused, it is used and the
  // request tried once more.
  std::function<std::optional<Tokens>()> Reload;

  // The tokens in use; they change through renewal and sign-in, so they are read and written
  // under a lock.
  std::string token() const;
  std::string refreshToken() const;
  void setTokens(const Tokens& tokens);

  api::Transport& transport() const { return *transport_; }

  // BaseURL, "/v1/", the path without its leading "/", and "?" with the query when it has values.
  std::string endpoint(std::string_view path, const Query& query = {}) const;

  // One request with a JSON body (when given), renewal included.
  Result<Response> Do(const Context& ctx, std::string_view method, std::string_view path,
                      const Query& query = {}, const JSONBody& body = {});
  // Do without query, then the reply decoded into the destination when one is given.
  plovrin::Status Send(const Context& ctx, std::string_view method, std::string_view path,
                       const JSONBody& body = {}, const Decoder& destination = nullptr);
  // GET; the reply, or with names its first present member, decoded into the destination.
  plovrin::Status get(const Context& ctx, std::string_view path, const Query& query,
                      const Decoder& destination, const std::vector<std::string>& names = {});
  // Do without query, then outcomeOf.
  Result<Outcome> change(const Context& ctx, std::string_view method, std::string_view path,
                         const JSONBody& body = {}, const Decoder& destination = nullptr,
                         const std::vector<std::string>& names = {});
  // The "form" member of GET path.
  Result<Form> form(const Context& ctx, std::string_view path, const Query& query = {});
  // A multipart form sent as POST: the fields (keys ascending), "_method" when the method is not
  // POST, then the files.
  Result<Response> Upload(const Context& ctx, std::string_view method, std::string_view path,
                          const Query& fields, const std::vector<File>& files);
  // GET whose successful JSON reply goes to the reader as it arrives instead of into the
  // Response's Body, which stays empty. Error replies, renewal and the check of the content type
  // are those of Do. A transport that keeps bodies whole (WinHTTP's) gives the body in one piece.
  Result<Response> read(const Context& ctx, std::string_view path, const Query& query, ReplyReader& reader);
  // GET whose reply may be of any content type.
  Result<Response> Download(const Context& ctx, std::string_view path, const Query& query = {});

  // The sign-in server: POST the form to BaseURL + "/oauth/" + path, without token, language or
  // renewal; the reply decoded into the destination (oauth.cpp).
  plovrin::Status oauth(const Context& ctx, std::string_view path, const Query& form,
                        const Decoder& destination);
  // The refresh grant: new tokens for the refresh token.
  Result<Tokens> Renew(const Context& ctx, const std::string& refreshToken);
  // The signed-in account: GET "me", its "data" member or else its "user" member.
  Result<Account> Me(const Context& ctx);

 private:
  struct Outgoing {
    std::string method;
    std::string url;
    std::string body;
    std::string contentType;
  };
  Result<Response> deliver(const Context& ctx, const Outgoing& request, bool checkContent,
                           ReplyReader* reader = nullptr);
  Result<Response> send(const Context& ctx, const Outgoing& request, const std::string& token,
                        bool checkContent, ReplyReader* reader);
  // Whether the request may be tried again with token(); an error (a cancellation) ends it.
  Result<bool> renew(const Context& ctx, const std::string& usedToken);

  std::shared_ptr<api::Transport> transport_;
  mutable std::mutex tokensMutex_;
  std::string token_;
  std::string refreshToken_;
  std::mutex renewing_;
};

}  // namespace plovrin::api
