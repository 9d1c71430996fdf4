// The routing layer: every request goes through Router::serve, which decodes the address,
// the query and the body (JSON, url-encoded or multipart, with "_method" standing in for the
// verb of a form), checks the bearer token where a route needs one, and runs the handler in
// one database transaction under the store's lock. A handler's reply is committed; an error
// rolls everything back and becomes the service's error reply.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/accounts.h"
#include "sandbox/database.h"
#include "sandbox/refusal.h"
#include "sandbox/request_body.h"
#include "sandbox/settings.h"

namespace plovrin::sandbox {

// Everything the service keeps, and the lock that makes one request at a time touch it.
struct Store {
  std::unique_ptr<Database> db;
  std::mutex lock;
  Settings settings;
};

// A file part of a multipart form.
struct Upload {
  std::string field;
  std::string filename;
  std::string contentType;
  std::string bytes;
};

// One request as a handler sees it.
struct Call {
  Call(Database& db, const Settings& settings) : db(db), settings(settings), now(settings.clock()) {}

  Database& db;
  const Settings& settings;
  int64_t now;
  std::string method;
  std::map<std::string, std::string> params;  // the route's placeholders, decoded
  FormPairs query;
  Json body = Json::object();
  std::vector<Upload> uploads;
  std::optional<User> user;  // set on routes that need a sign-in
  std::string token;         // the bearer token that signed the request in
  std::string baseUrl;       // "http://host:port" as the client addressed the sandbox

  const std::string& param(const std::string& name) const;
  // The last value of a query key.
  std::optional<std::string> queryValue(std::string_view key) const;
  const Upload* upload(std::string_view field) const;
  const User& me() const { return *user; }
};

struct Reply {
  int status = 200;
  Json body = Json::object();
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for replies that are not JSON: pages and files.
  std::optional<std::string> raw;
  std::string contentType;
};

Reply jsonReply(Json body, int status = 200);
Reply htmlReply(std::string page, int status = 200);

using Handler = std::function<Result<Reply>(Call&)>;

enum class Access { anyone, signedIn };

class Router {
 public:
  // A pattern is a path whose "{name}" segments match any one segment: "/v1/categories/{category}".
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler);

  void serve(Store& store, const httplib::Request& request, httplib::Response& response) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Access access;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace plovrin::sandbox
