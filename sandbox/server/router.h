// The routing table and what a handler sees: a route is a method and a path pattern, and its
// handler turns a Call (the decoded request, with the database open in a transaction) into a
// Reply. A handler's reply is committed; an error rolls everything back and becomes the
// service's error reply. The HTTP side lives in serving.h, so route files never see it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/server/refusal.h"
#include "sandbox/server/request_body.h"
#include "sandbox/server/settings.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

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
  JSON body = JSON::object();
  std::vector<Upload> uploads;
  std::optional<User> user;  // set on routes that need a sign-in
  std::string token;         // the bearer token that signed the request in
  std::string baseURL;       // "http://host:port" as the client addressed the sandbox

  const std::string& param(const std::string& name) const;
  // The last value of a query key.
  std::optional<std::string> queryValue(std::string_view key) const;
  const Upload* upload(std::string_view field) const;
  const User& me() const { return *user; }
};

struct Reply {
  int status = 200;
  JSON body = JSON::object();
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for replies that are not JSON: pages and files.
  std::optional<std::string> raw;
  std::string contentType;
};

Reply jsonReply(JSON body, int status = 200);
Reply htmlReply(std::string page, int status = 200);

using Handler = std::function<Result<Reply>(Call&)>;

enum class Access { anyone, signedIn };

class Router {
 public:
  // A pattern is a path whose "{name}" segments match any one segment: "/v1/categories/{category}".
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler);

  struct Match {
    const Handler* handler = nullptr;  // none: no route takes this method at this path
    Access access = Access::anyone;
    std::map<std::string, std::string> params;
    bool pathKnown = false;  // some route has this path, perhaps for another method
  };

  // The route for a method and the decoded segments of a path. Where several match, the one
  // with the most literal segments wins: "topics/create" before "topics/{topic}".
  Match find(const std::string& method, const std::vector<std::string>& segments) const;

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
