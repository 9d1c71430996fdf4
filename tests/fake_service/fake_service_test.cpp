/*
 * Checks the fake service from outside, over real loopback connections. Most tests set up routes,
 * send requests through fetch, and compare both the reply and what the service recorded. The later
 * ones open their own clients or threads to cover multipart bodies, connection reuse, concurrent
 * handlers and how quickly the destructor returns.
 */
#include "fake_service.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

namespace plovrin {
namespace {

// httplib's client, so that these tests do not depend on the client they serve.
struct Reply {
  int status = 0;
  std::string body;
  httplib::Headers headers;
  // Gives "" for an absent header, so a test can check absence by comparing with "".
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// Sends one request on a new client. A method other than the four named is sent as PATCH. A
// transport failure fails the test here and returns status 0, so callers need no check of their
// own.
Reply fetch(const std::string& method, const std::string& url, const std::string& target,
            const std::string& body = "", httplib::Headers headers = {},
            const std::string& contentType = "application/json") {
  httplib::Client client(url);
  client.set_url_encode(false);  // the targets below are sent exactly as written
  httplib::Result result = method == "GET"      ? client.Get(target, headers)
                           : method == "POST"   ? client.Post(target, headers, body, contentType)
                           : method == "PUT"    ? client.Put(target, headers, body, contentType)
                           : method == "DELETE" ? client.Delete(target, headers)
                                                : client.Patch(target, headers, body, contentType);
  Reply reply;
  if (!result) {
    ADD_FAILURE() << method << " " << target << " failed: " << httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.body = result->body;
  reply.headers = result->headers;
  return reply;
}

TEST(FakeServiceTest, ListensOnLoopbackWithAPort) {
  FakeService service;
  EXPECT_GT(service.port(), 0);
  EXPECT_EQ(service.url(), "http://127.0.0.1:" + std::to_string(service.port()));
}

// Follows one request through both sides: the reply's status, body and headers, then each way of
// reading the record.
TEST(FakeServiceTest, AnswersARouteAndRecordsTheRequest) {
  FakeService service;
  service.on("POST", "/v1/things",
             FakeService::json(201, R"({"data":{"id":"a-1"}})", {{"Plovrin-Trash-Item", "t-9"}}));

  Reply reply = fetch("POST", service.url(), "/v1/things?b=2&a=x+y&a=%C3%A9", R"({"name":"Dune"})",
                      {{"Authorization", "Bearer abc"}});

  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body, R"({"data":{"id":"a-1"}})");
  EXPECT_EQ(reply.header("Plovrin-Trash-Item"), "t-9");
  EXPECT_EQ(reply.header("Content-Type"), "application/json");

  ASSERT_EQ(service.count(), 1u);
  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.path, "/v1/things");
  EXPECT_EQ(got.rawQuery, "b=2&a=x+y&a=%C3%A9");
  // "+" decodes to a space and %C3%A9 to the two UTF-8 bytes of "é"; both values of the repeated
  // key stay in order.
  EXPECT_EQ(got.query.at("a"), (std::vector<std::string>{"x y", "\xC3\xA9"}));
  EXPECT_EQ(got.queryValue("b"), "2");
  EXPECT_EQ(got.queryValue("c"), "");
  // Sent as "Authorization" and found in lower case, because header names are compared without
  // regard to case.
  EXPECT_EQ(got.header("authorization"), "Bearer abc");
  EXPECT_TRUE(got.hasHeader("CONTENT-TYPE"));
  // The client sent no such header, so the record must not contain one.
  EXPECT_FALSE(got.hasHeader("REMOTE_ADDR"));
  EXPECT_EQ(got.json()["name"], "Dune");
  // No label was given, so the default of method and path is recorded.
  EXPECT_EQ(got.route, "POST /v1/things");
  EXPECT_EQ(service.count("POST", "/v1/things"), 1u);
  EXPECT_EQ(service.count("GET", "/v1/things"), 0u);
}

TEST(FakeServiceTest, KeepsThePathRaw) {
  FakeService service;
  // The route must be written with the escape too, since matching compares the raw path.
  service.on("GET", "/v1/topics/a%2Fb", FakeService::json(200, "{}"));
  EXPECT_EQ(fetch("GET", service.url(), "/v1/topics/a%2Fb").status, 200);
  EXPECT_EQ(service.last().path, "/v1/topics/a%2Fb");
}

TEST(FakeServiceTest, SequenceRepeatsItsLastReply) {
  FakeService service;
  service.onSequence("GET", "/v1/n", {FakeService::json(200, "1"), FakeService::json(200, "2")});
  EXPECT_EQ(fetch("GET", service.url(), "/v1/n").body, "1");
  EXPECT_EQ(fetch("GET", service.url(), "/v1/n").body, "2");
  // A third call on two replies gets the second one again.
  EXPECT_EQ(fetch("GET", service.url(), "/v1/n").body, "2");
}

TEST(FakeServiceTest, HandlerSeesTheRequest) {
  FakeService service;
  service.on("PUT", "/v1/echo", [](const RecordedRequest& request) {
    return FakeService::text(200, request.method + " " + request.body);
  });
  Reply reply = fetch("PUT", service.url(), "/v1/echo", "hello");
  EXPECT_EQ(reply.body, "PUT hello");
  EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
}

// The routes are added from most to least specific, so a rule of "last added wins" alone would
// answer the first two requests with "short".
TEST(FakeServiceTest, ExactBeatsPrefixAndLongerPrefixBeatsShorter) {
  FakeService service;
  service.on("GET", "/v1/a/b", FakeService::json(200, "exact"));
  service.onPrefix("GET", "/v1/a/", FakeService::json(200, "long"));
  service.onPrefix("GET", "/v1/", FakeService::json(200, "short"));
  service.onMatch(
      "*", [](const RecordedRequest& r) { return r.path == "/other"; },
      [](const RecordedRequest&) { return FakeService::json(200, "predicate"); }, "other");
  EXPECT_EQ(fetch("GET", service.url(), "/v1/a/b").body, "exact");
  EXPECT_EQ(fetch("GET", service.url(), "/v1/a/c").body, "long");
  EXPECT_EQ(fetch("GET", service.url(), "/v1/z").body, "short");
  // The predicate route takes any method, and no exact or prefix route covers this DELETE.
  EXPECT_EQ(fetch("DELETE", service.url(), "/other").body, "predicate");
  EXPECT_EQ(service.last().route, "other");
}

TEST(FakeServiceTest, LaterRouteOverridesEarlier) {
  FakeService service;
  service.on("GET", "/v1/x", FakeService::json(200, "old"));
  service.on("GET", "/v1/x", FakeService::json(200, "new"));
  EXPECT_EQ(fetch("GET", service.url(), "/v1/x").body, "new");
}

TEST(FakeServiceTest, EmptyReplyHasNoBodyNorContentType) {
  FakeService service;
  service.on("DELETE", "/v1/x", FakeService::empty(204));
  Reply reply = fetch("DELETE", service.url(), "/v1/x");
  EXPECT_EQ(reply.status, 204);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(reply.header("Content-Type"), "");
  EXPECT_EQ(service.last().body, "");
}

TEST(FakeServiceTest, RedirectReply) {
  FakeService service;
  // httplib does not follow redirects unless told to, so the 302 itself reaches the test.
  service.on("GET", "/v1/old", FakeService::redirect(302, "/v1/new"));
  Reply reply = fetch("GET", service.url(), "/v1/old");
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.header("Location"), "/v1/new");
}

TEST(FakeServiceTest, RecordsMultipartPartsInOrder) {
  FakeService service;
  service.on("POST", "/v1/up", FakeService::json(200, "{}"));
  httplib::Client client(service.url());
  httplib::MultipartFormDataItems items = {
      {"note", "hi", "", ""},
      {"_method", "PUT", "", ""},
      {"cover", std::string("\x89PNG", 4), "c.png", "application/octet-stream"},
  };
  // httplib builds the multipart body from the items, each holding a name, content, file name and
  // content type in that order.
  auto result = client.Post("/v1/up", items);
  ASSERT_TRUE(result);

  RecordedRequest got = service.last();
  ASSERT_EQ(got.parts.size(), 3u);
  EXPECT_EQ(got.parts[0].name, "note");
  EXPECT_EQ(got.parts[0].content, "hi");
  EXPECT_EQ(got.parts[1].name, "_method");
  EXPECT_EQ(got.parts[1].content, "PUT");
  EXPECT_EQ(got.parts[2].name, "cover");
  EXPECT_EQ(got.parts[2].filename, "c.png");
  EXPECT_EQ(got.parts[2].contentType, "application/octet-stream");
  // The length is given so that all four bytes are compared, the first of which is not ASCII.
  EXPECT_EQ(got.parts[2].content, std::string("\x89PNG", 4));
  ASSERT_NE(got.part("cover"), nullptr);
  EXPECT_EQ(got.part("nothing"), nullptr);
}

TEST(FakeServiceTest, FormBody) {
  FakeService service;
  service.on("POST", "/oauth/token", FakeService::json(200, "{}"));
  // The content type is passed explicitly because fetch defaults to JSON.
  fetch("POST", service.url(), "/oauth/token", "grant_type=refresh_token&refresh_token=a+b%2Fc", {},
        "application/x-www-form-urlencoded");
  EXPECT_EQ(service.last().formValue("grant_type"), "refresh_token");
  EXPECT_EQ(service.last().formValue("refresh_token"), "a b/c");
}

TEST(FakeServiceTest, UnexpectedRequestFailsTheTest) {
  FakeService service;
  std::string url = service.url();
  // Expects exactly one failure containing the text, from any thread. The status check sits inside
  // the block, so if it failed too there would be two failures and the test would fail.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        Reply reply = fetch("GET", url, "/v1/nowhere");
        EXPECT_EQ(reply.status, 599);
      },
      "no route expects GET /v1/nowhere");  // reported from the server's thread
}

TEST(FakeServiceTest, NotStrictAnswers404Quietly) {
  FakeService service;
  service.setStrict(false);
  EXPECT_EQ(fetch("GET", service.url(), "/v1/nowhere").status, 404);
  // Even an unmatched request is recorded.
  EXPECT_EQ(service.count(), 1u);
}

// The client's port identifies the connection: eight requests with the same remotePort came over
// one connection.
TEST(FakeServiceTest, OneConnectionServesSequentialRequests) {
  FakeService service;
  service.on("GET", "/v1/x", FakeService::json(200, "{}"));
  {
    httplib::Client client(service.url());
    // Off by default in httplib, which would then open a connection for each request.
    client.set_keep_alive(true);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(client.Get("/v1/x"));
  }
  auto all = service.requests();
  ASSERT_EQ(all.size(), 8u);
  for (const auto& r : all) EXPECT_EQ(r.remotePort, all[0].remotePort);
}

// Each handler call counts itself in, notes the highest number seen and sleeps, so the calls
// overlap if the service runs them in parallel.
TEST(FakeServiceTest, ServesConcurrentRequests) {
  FakeService service;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  service.on("GET", "/v1/slow", [&](const RecordedRequest&) {
    int now = ++inside;
    int seen = most.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this thread's number is stored or a value at least as high is there.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    --inside;
    return FakeService::json(200, "{}");
  });
  std::vector<std::thread> threads;
  std::string url = service.url();
  for (int i = 0; i < 12; ++i) threads.emplace_back([url] { fetch("GET", url, "/v1/slow"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(service.count(), 12u);
  // Less than the 12 started, which leaves room for threads that begin late.
  EXPECT_GT(most.load(), 8);
}

TEST(FakeServiceTest, StoppingEndsADelayedReplyEarly) {
  auto start = std::chrono::steady_clock::now();
  // Declared outside the block so that the thread outlives the service and can be joined after the
  // service has stopped.
  std::thread client;
  {
    FakeService service;
    FakeReply slow = FakeService::json(200, "{}");
    slow.delay = std::chrono::seconds(20);
    service.on("GET", "/v1/slow", slow);
    std::string url = service.url();
    client = std::thread([url] {
      // The result is ignored, because the service stops while the request is waiting.
      httplib::Client c(url);
      c.Get("/v1/slow");
    });
    while (service.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.join();
  // The limit lies well below the 20 second delay, so only a wait that was cut short can pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(FakeServiceStop, DoesNotWaitForAConnectionTheClientKeepsOpen) {
  // Outlives the service, so its connection is still open on the client's side while the
  // destructor runs.
  std::unique_ptr<httplib::Client> kept;
  std::chrono::steady_clock::time_point start;
  {
    FakeService service;
    service.on("GET", "/v1/x", FakeService::json(200, "{}"));
    kept = std::make_unique<httplib::Client>(service.url());
    kept->set_keep_alive(true);
    ASSERT_TRUE(kept->Get("/v1/x"));
    // Taken as the last step of the block, so the measured time is that of the service's
    // destructor.
    start = std::chrono::steady_clock::now();
  }
  auto took = std::chrono::steady_clock::now() - start;
  // Released only after the time is taken, so that closing the connection cannot help the service
  // stop.
  kept.reset();
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace plovrin
