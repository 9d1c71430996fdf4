// The transport as the client uses it: connection reuse, redirects, cancellation, time-outs,
// failures and what their texts may show.
#include "api/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/client.h"
#include "api/lists.h"
#include "api/record_reply.h"
#include "api/redirects.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kToken = "SECRET-ACCESS-7f3a";
const std::string kRefresh = "SECRET-REFRESH-91bc";

void expectNoSecret(const Error& err) {
  for (std::optional<Error> link = err; link; link = link->cause()) {
    EXPECT_EQ(link->message().find(kToken), std::string::npos) << link->message();
    EXPECT_EQ(link->message().find(kRefresh), std::string::npos) << link->message();
    EXPECT_EQ(link->message().find("Bearer"), std::string::npos) << link->message();
  }
}

class TransportTest : public ::testing::Test {
 public:
  FakeService service;
};

TEST_F(TransportTest, SequentialRequestsReuseOneConnection) {
  service.on("GET", "/v1/me", FakeService::json(200, "{}"));
  service.on("POST", "/v1/things", FakeService::json(201, "{}"));
  auto client = clientFor(service, "t");
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(client->Do(kCtx, "GET", "me"));
    ASSERT_TRUE(client->Do(kCtx, "POST", "things", {}, JSON{{"i", i}}));
  }
  auto all = service.requests();
  ASSERT_EQ(all.size(), 12u);
  for (const auto& request : all) EXPECT_EQ(request.remotePort, all[0].remotePort);
}

TEST_F(TransportTest, ConcurrentRequestsUseSeparateHandlesSafely) {
  service.on("GET", "/v1/me", [](const RecordedRequest&) {
    std::this_thread::sleep_for(milliseconds(50));
    return FakeService::json(200, R"({"data": {"username": "mara"}})");
  });
  auto client = clientFor(service, "t");
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        auto me = client->Me(kCtx);
        if (me && me->Username == "mara") ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 40);
  // Afterwards the pool still serves sequential requests on a kept connection.
  service.clearRequests();
  ASSERT_TRUE(client->Me(kCtx));
  ASSERT_TRUE(client->Me(kCtx));
  auto after = service.requests();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].remotePort, after[1].remotePort);
}

TEST_F(TransportTest, RedirectOnTheSameHostKeepsTheToken) {
  service.on("GET", "/v1/old", FakeService::redirect(302, "/v1/new?x=1"));
  service.on("GET", "/v1/new", FakeService::json(200, R"({"data": "moved"})"));
  auto client = clientFor(service, kToken);
  JSON data;
  ASSERT_TRUE(client->get(kCtx, "old", {}, into(data), {"data"}));
  EXPECT_EQ(data, "moved");
  auto moved = service.requests("GET", "/v1/new");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].rawQuery, "x=1");
  EXPECT_EQ(moved[0].header("Authorization"), "Bearer " + kToken);
  EXPECT_EQ(moved[0].header("User-Agent"), "plovrin-cli");
}

TEST_F(TransportTest, RedirectToAnotherHostDropsTheToken) {
  FakeService other;  // another port: another host as far as credentials go
  service.on("GET", "/v1/me", FakeService::redirect(301, other.url() + "/v1/elsewhere"));
  other.on("GET", "/v1/elsewhere", FakeService::json(200, R"({"data": {"username": "there"}})"));
  auto client = clientFor(service, kToken);
  auto me = client->Me(kCtx);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(me->Username, "there");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer " + kToken);
  RecordedRequest there = other.last();
  EXPECT_FALSE(there.hasHeader("Authorization"));
  EXPECT_EQ(there.header("Accept"), "application/json");
}

TEST_F(TransportTest, RedirectBackToTheFirstHostCarriesTheTokenAgain) {
  FakeService other;
  service.on("GET", "/v1/a", FakeService::redirect(302, other.url() + "/b"));
  other.on("GET", "/b", FakeService::redirect(302, service.url() + "/v1/c"));
  service.on("GET", "/v1/c", FakeService::json(200, "{}"));
  auto client = clientFor(service, kToken);
  ASSERT_TRUE(client->Do(kCtx, "GET", "a"));
  EXPECT_FALSE(other.last().hasHeader("Authorization"));
  EXPECT_EQ(service.last().path, "/v1/c");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer " + kToken);
}

TEST_F(TransportTest, SeeOtherTurnsAPostIntoAGet) {
  service.on("POST", "/v1/imports", FakeService::redirect(303, "/v1/imports/i-1"));
  service.on("GET", "/v1/imports/i-1", FakeService::json(200, R"({"data": {"id": "i-1"}})"));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "POST", "imports", {}, JSON{{"source", "x"}});
  ASSERT_TRUE(reply) << reply.error().message();
  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.body, "");
  EXPECT_FALSE(got.hasHeader("Content-Type"));
  EXPECT_EQ(got.header("Authorization"), "Bearer t");
}

TEST_F(TransportTest, TemporaryRedirectRepeatsMethodAndBody) {
  service.on("PATCH", "/v1/a", FakeService::redirect(307, "/v1/b"));
  service.on("PATCH", "/v1/b", FakeService::json(200, "{}"));
  service.on("PUT", "/v1/c", FakeService::redirect(302, "/v1/d"));
  service.on("PUT", "/v1/d", FakeService::json(200, "{}"));
  auto client = clientFor(service, "t");
  ASSERT_TRUE(client->Do(kCtx, "PATCH", "a", {}, JSON{{"k", 1}}));
  EXPECT_EQ(service.last().body, R"({"k":1})");
  EXPECT_EQ(service.last().header("Content-Type"), "application/json");
  ASSERT_TRUE(client->Do(kCtx, "PUT", "c", {}, JSON{{"k", 2}}));
  EXPECT_EQ(service.last().method, "PUT");
  EXPECT_EQ(service.last().body, R"({"k":2})");
}

TEST_F(TransportTest, ABodyIsNeverRepeatedToAnotherHost) {
  FakeService elsewhere;
  elsewhere.setStrict(false);
  service.on("POST", "/v1/notes", FakeService::redirect(307, elsewhere.url() + "/v1/notes"));
  service.on("PUT", "/v1/notes/n1", FakeService::redirect(308, elsewhere.url() + "/v1/notes/n1"));
  auto client = clientFor(service, "t");
  for (const char* method : {"POST", "PUT"}) {
    auto reply = client->Do(kCtx, method, std::string(method) == "POST" ? "notes" : "notes/n1", {},
                            JSON{{"body", "private words"}});
    ASSERT_FALSE(reply) << method;
    EXPECT_NE(reply.error().message().find("redirected to another host"), std::string::npos)
        << reply.error().message();
  }
  EXPECT_EQ(elsewhere.count(), 0u);
}

TEST_F(TransportTest, ThePathIsSentAsGivenWithDotSegmentsEscaped) {
  service.setStrict(false);
  auto client = clientFor(service, "t");
  (void)client->Do(kCtx, "DELETE", "topics/t1/notes/" + escapePathSegment(".."));
  (void)client->Do(kCtx, "GET", "a/../b");
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, "/v1/topics/t1/notes/%2E%2E");
  EXPECT_EQ(sent[1].path, "/v1/a/../b") << "the transport must not fold dot segments";
}

TEST_F(TransportTest, AReplyOverTheSizeLimitIsAnError) {
  service.on("GET", "/v1/big", FakeService::json(200, "[" + std::string(4000, ' ') + "]"));
  auto transport = newDefaultTransport();
  HTTPRequest request;
  request.method = "GET";
  request.url = service.url() + "/v1/big";
  request.maxBody = 1000;
  auto reply = transport->send(kCtx, request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "the reply is larger than 1000 bytes");
  ASSERT_NE(errorAs<TooLargeError>(reply.error()), nullptr);
  request.maxBody = 4002;
  EXPECT_TRUE(transport->send(kCtx, request)) << "a body of exactly the limit is whole";
  EXPECT_EQ(HTTPRequest{}.maxBody, 64u * 1024 * 1024);
  EXPECT_EQ(describeBytes(64u * 1024 * 1024), "64 MiB");
}

TEST_F(TransportTest, SecureOnlyRefusesPlainHTTPAwayFromThisMachine) {
  service.on("GET", "/v1/here", FakeService::json(200, "{}"));
  service.on("GET", "/v1/away", FakeService::redirect(302, "http://downloads.example/plovrin.tar.gz"));
  auto transport = newDefaultTransport();
  auto send = [&](const std::string& url) {
    HTTPRequest request;
    request.method = "GET";
    request.url = url;
    return exchange(*transport, kCtx, request, ExchangeOptions{.secureOnly = true});
  };
  EXPECT_TRUE(send(service.url() + "/v1/here")) << "a loopback address may be plain http";
  auto first = send("http://downloads.example/plovrin.tar.gz");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message(), "Get \"http://downloads.example/plovrin.tar.gz\": not an https address");
  // Only this machine's addresses are loopback, never a name that merely looks like one: the name
  // is refused before anything is sent.
  for (std::string host : {"127.example.invalid", "127.0.0.1.example.invalid", "localhost.example.invalid",
                           "app.localhost", "127.0.0.256", "127.1", "0x7f.0.0.1"}) {
    auto named = send("http://" + host + "/plovrin.tar.gz");
    ASSERT_FALSE(named) << host;
    EXPECT_EQ(named.error().message(), "Get \"http://" + host + "/plovrin.tar.gz\": not an https address");
  }
  auto hop = send(service.url() + "/v1/away");
  ASSERT_FALSE(hop);
  EXPECT_NE(
      hop.error().message().find("redirected to \"http://downloads.example/plovrin.tar.gz\", which is not an "
                                 "https address"),
      std::string::npos)
      << hop.error().message();
}

TEST_F(TransportTest, ProgressFollowsTheBodyAsItArrives) {
  const std::string body = "[" + std::string(300000, ' ') + "]";
  service.on("GET", "/v1/big", FakeService::json(200, body));
  HTTPRequest request;
  request.method = "GET";
  request.url = service.url() + "/v1/big";
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  request.progress = [&seen](std::size_t received, std::size_t total) { seen.emplace_back(received, total); };
  auto reply = newDefaultTransport()->send(kCtx, request);
  ASSERT_TRUE(reply) << reply.error().message();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().first, body.size());
  // The size a compressed reply announces is not that of the body counted: then it is unknown.
  EXPECT_TRUE(seen.back().second == body.size() || seen.back().second == 0) << seen.back().second;
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
}

TEST_F(TransportTest, AtMostTenRedirects) {
  service.on("GET", "/v1/loop", FakeService::redirect(302, "/v1/loop"));
  auto client = clientFor(service, kToken);
  auto reply = client->Do(kCtx, "GET", "loop");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Get \"" + service.url() + "/v1/loop\": stopped after 10 redirects");
  EXPECT_EQ(service.count(), 11u);
  expectNoSecret(reply.error());
}

TEST_F(TransportTest, ARedirectWithoutLocationIsAnErrorReplyOrAResponse) {
  service.on("GET", "/v1/a", FakeService::empty(302));
  service.on("GET", "/v1/b", FakeService::empty(304));
  auto client = clientFor(service, "t");
  auto a = client->Do(kCtx, "GET", "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->StatusCode, 302);
  auto b = client->Do(kCtx, "GET", "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->StatusCode, 304);
}

TEST_F(TransportTest, CancellingEndsASlowExchangePromptly) {
  FakeReply slow = FakeService::json(200, "{}");
  slow.delay = std::chrono::seconds(20);
  service.on("GET", "/v1/slow", slow);
  auto client = clientFor(service, kToken);
  Context cancellable = Context::background();
  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    while (service.count() == 0) std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(50));
    cancelledAt = Clock::now();
    cancellable.cancel();
  });
  auto reply = client->Do(cancellable, "GET", "slow");
  auto ended = Clock::now();
  canceller.join();
  ASSERT_FALSE(reply);
  EXPECT_NE(errorAs<CancelledError>(reply.error()), nullptr) << reply.error().message();
  EXPECT_EQ(reply.error().message(), cancelledError().message());
  EXPECT_LT(ended - cancelledAt, milliseconds(500));
}

TEST_F(TransportTest, ACancelledContextSendsNothing) {
  auto client = clientFor(service, "t");
  Context cancelled = Context::background();
  cancelled.cancel();
  auto reply = client->Do(cancelled, "GET", "me");
  ASSERT_FALSE(reply);
  EXPECT_NE(errorAs<CancelledError>(reply.error()), nullptr);
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(TransportTest, TheTimeOutBoundsTheWholeExchange) {
  FakeReply slow = FakeService::json(200, "{}");
  slow.delay = std::chrono::seconds(20);
  service.on("GET", "/v1/slow", slow);
  ClientOptions options = optionsFor(service, kToken, kRefresh);
  options.Timeout = milliseconds(300);
  Client client(options);
  auto start = Clock::now();
  auto reply = client.Do(kCtx, "GET", "slow");
  auto took = Clock::now() - start;
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Get \"" + service.url() + "/v1/slow\": timed out after 300 ms");
  EXPECT_NE(errorAs<TimeoutError>(reply.error()), nullptr);
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(5));
  expectNoSecret(reply.error());
}

TEST(TransportFailure, NoConnectionNamesTheMethodAndAddressOnly) {
  std::string url;
  {
    FakeService gone;
    url = gone.url();
  }
  ClientOptions options;
  options.BaseURL = url;
  options.Token = kToken;
  options.RefreshToken = kRefresh;
  Client client(options);
  auto reply = client.Do(kCtx, "POST", "topics", {}, JSON{{"name", "x"}});
  ASSERT_FALSE(reply);
  const std::string& message = reply.error().message();
  EXPECT_TRUE(message.starts_with("Post \"" + url + "/v1/topics\": ")) << message;
  EXPECT_NE(message.find("onnect"), std::string::npos) << message;
  expectNoSecret(reply.error());
  EXPECT_EQ(errorAs<ServiceError>(reply.error()), nullptr);
}

TEST(TransportFailure, TheSignInServerUnreachable) {
  std::string url;
  {
    FakeService gone;
    url = gone.url();
  }
  ClientOptions options;
  options.BaseURL = url;
  Client client(options);
  auto tokens = client.Renew(kCtx, kRefresh);
  ASSERT_FALSE(tokens);
  EXPECT_TRUE(tokens.error().message().starts_with("Post \"" + url + "/oauth/token\": "))
      << tokens.error().message();
  expectNoSecret(tokens.error());
}

TEST(TransportFailure, APasswordInTheHostIsHidden) {
  ClientOptions options;
  options.BaseURL = "http://user:hunter2@127.0.0.1:1";
  Client client(options);
  auto reply = client.Do(kCtx, "GET", "me");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().message().starts_with("Get \"http://user:xxxxx@127.0.0.1:1/v1/me\": "))
      << reply.error().message();
}

TEST_F(TransportTest, ATokenWithALineBreakIsNeverSent) {
  auto client = clientFor(service, kToken + "\r\nX-Evil: 1");
  auto reply = client->Do(kCtx, "GET", "me");
  ASSERT_FALSE(reply);
  expectNoSecret(reply.error());
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(TransportTest, NoTokenInAnyErrorText) {
  service.on("GET", "/v1/me", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  service.on("GET", "/v1/html", FakeService::text(200, "<html>", "text/html"));
  service.on("GET", "/v1/bad-json", FakeService::json(200, "{"));
  service.on("POST", "/oauth/token", FakeService::json(400, R"({"error": "invalid_grant"})"));
  auto client = clientFor(service, kToken, kRefresh);
  auto me = client->Me(kCtx);
  ASSERT_FALSE(me);
  expectNoSecret(me.error());
  auto html = client->Do(kCtx, "GET", "html");
  ASSERT_FALSE(html);
  expectNoSecret(html.error());
  JSON data;
  auto bad = client->get(kCtx, "bad-json", {}, into(data));
  ASSERT_FALSE(bad);
  expectNoSecret(bad.error());
  auto renewed = client->Renew(kCtx, kRefresh);
  ASSERT_FALSE(renewed);
  expectNoSecret(renewed.error());
}

// A transport that tests wrap around the real one: it counts sends and can fail them.
class CountingTransport : public Transport {
 public:
  explicit CountingTransport(std::shared_ptr<Transport> inner) : inner_(std::move(inner)) {}
  Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) override {
    ++sends;
    if (fail) return Error("the wire is cut");
    return inner_->send(ctx, request);
  }
  std::atomic<int> sends{0};
  std::atomic<bool> fail{false};

 private:
  std::shared_ptr<Transport> inner_;
};

TEST_F(TransportTest, ATransportCanBeWrappedToCountOrFail) {
  service.on("GET", "/v1/a", FakeService::redirect(302, "/v1/b"));
  service.on("GET", "/v1/b", FakeService::json(200, "{}"));
  auto counting = std::make_shared<CountingTransport>(newDefaultTransport());
  ClientOptions options = optionsFor(service, kToken);
  options.Transport = counting;
  Client client(options);
  ASSERT_TRUE(client.Do(kCtx, "GET", "a"));
  EXPECT_EQ(counting->sends.load(), 2);
  counting->fail = true;
  auto reply = client.Do(kCtx, "DELETE", "a");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Delete \"" + service.url() + "/v1/a\": the wire is cut");
}

TEST(MethodWord, AsGoNamesIt) {
  EXPECT_EQ(methodWord("GET"), "Get");
  EXPECT_EQ(methodWord("DELETE"), "Delete");
}

}  // namespace
}  // namespace plovrin::api
