// FakeService: a scripted HTTP service on 127.0.0.1 for tests. It listens on a free port from
// its constructor to its destructor, answers each request from the route that matches it, and
// records every request for assertions. Safe to use while it serves requests on several threads.
//
//   FakeService service;
//   service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"username": "mara"}})"));
//   ... run the client against service.url() ...
//   EXPECT_EQ(service.count("GET", "/v1/me"), 1);
//   EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer t0k");
//
// A request that no route expects is answered with status 599 and fails the running test
// (ADD_FAILURE naming its method and path), unless setStrict(false) was called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace plovrin {

class HTTPServer;

// One reply of a route.
struct FakeReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";  // "" sends no Content-Type
  std::vector<std::pair<std::string, std::string>> headers;
  // Waits this long before answering; the wait ends early when the service stops.
  std::chrono::milliseconds delay{0};
};

// One part of a multipart form body.
struct RecordedPart {
  std::string name;
  std::string filename;  // "" for a plain field
  std::string contentType;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;      // the raw path as sent, escapes kept ("/v1/topics/a%2Fb")
  std::string rawQuery;  // the raw text after "?", "" when none
  std::map<std::string, std::vector<std::string>> query;  // rawQuery decoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                 // the raw body (for a multipart body, see parts)
  std::vector<RecordedPart> parts;  // the parts of a multipart form, in order
  std::string route;                // the label of the route that answered; "" when none did
  int remotePort = 0;               // the client's port: one connection, one port

  // The first value of a header (names without regard to case), "" when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  // The first value of a query key, "" when absent.
  std::string queryValue(std::string_view key) const;
  // The body read as a form (application/x-www-form-urlencoded).
  std::map<std::string, std::vector<std::string>> form() const;
  // The first value of a form key of the body, "" when absent.
  std::string formValue(std::string_view key) const;
  // The body parsed as JSON; a body that is not JSON fails the test and gives a discarded value.
  nlohmann::ordered_json json() const;
  // The first multipart part with that name, or nullptr.
  const RecordedPart* part(std::string_view name) const;
};

class FakeService {
 public:
  using Handler = std::function<FakeReply(const RecordedRequest&)>;
  using Predicate = std::function<bool(const RecordedRequest&)>;

  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  int port() const { return port_; }

  // Routes. The method "*" matches any method. A request is answered by an exact-path route,
  // else by the prefix route with the longest prefix, else by a predicate route; among routes of
  // the same kind and length the one added last wins. The label names the route in messages
  // and in RecordedRequest::route (default: "METHOD path").
  FakeService& on(std::string method, std::string path, FakeReply reply, std::string label = "");
  FakeService& on(std::string method, std::string path, Handler handler, std::string label = "");
  // Each call takes the next reply; the last one repeats.
  FakeService& onSequence(std::string method, std::string path, std::vector<FakeReply> replies,
                          std::string label = "");
  FakeService& onPrefix(std::string method, std::string prefix, FakeReply reply, std::string label = "");
  FakeService& onPrefix(std::string method, std::string prefix, Handler handler, std::string label = "");
  FakeService& onMatch(std::string method, Predicate predicate, Handler handler, std::string label);
  void clearRoutes();
  // The labels of the routes that no request reached, in the order they were added, but for
  // routes a later one of the same method and path replaced: a route a test set up and nothing
  // used is a test that no longer checks what it says.
  std::vector<std::string> unusedRoutes() const;

  // When strict (the default) an unexpected request fails the test; otherwise it only gets 404.
  void setStrict(bool strict);

  // Replies.
  static FakeReply json(int status, std::string body,
                        std::vector<std::pair<std::string, std::string>> headers = {});
  static FakeReply text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
  static FakeReply empty(int status = 204);
  static FakeReply redirect(int status, std::string location);

  // What was received, in the order the requests arrived.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
  size_t count() const;
  size_t count(std::string_view method, std::string_view path) const;
  // The latest request; fails the test when there is none.
  RecordedRequest last() const;
  void clearRequests();

 private:
  struct Route;
  FakeReply serve(RecordedRequest request);
  FakeService& add(std::shared_ptr<Route> route);

  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  bool strict_ = true;
  std::vector<std::shared_ptr<Route>> routes_;
  std::vector<RecordedRequest> requests_;
  // Last, so that it stops first: its connections answer from the members above.
  std::unique_ptr<HTTPServer> server_;
};

}  // namespace plovrin
