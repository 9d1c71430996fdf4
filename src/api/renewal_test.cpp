// Token renewal (Client::deliver and Client::renew) against a FakeService with real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "api/client.h"
#include "api/oauth.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

// /v1/me accepts only "Bearer <valid>".
FakeService::Handler acceptOnly(std::string valid) {
  // The handler keeps its own copy of the token, because it runs after acceptOnly has returned.
  // Given a token that no client holds, such as "never", it answers 401 to every request.
  return [valid](const RecordedRequest& request) {
    if (request.header("Authorization") == "Bearer " + valid) {
      return FakeService::json(200, R"({"data": {"username": "mara"}})");
    }
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  };
}

FakeReply tokensReply(const std::string& access, const std::string& refresh) {
  // The tokens are pasted into the JSON unescaped, so they must hold no quotes or backslashes.
  return FakeService::json(200,
                           R"({"access_token": ")" + access + R"(", "refresh_token": ")" + refresh + R"("})");
}

// GoogleTest builds a new fixture for each test, so every test starts with its own service and its
// request counts at zero.
class RenewalTest : public ::testing::Test {
 public:
  FakeService service;
};

// The whole path in order: GET with old-a gets a 401, POST sends old-r to the token endpoint, and
// the GET goes out again with new-a. Both tokens must be replaced and Renewed told once.
TEST_F(RenewalTest, A401IsRenewedOnceAndRetriedWithTheNewToken) {
  service.on("GET", "/v1/me", acceptOnly("new-a"));
  service.on("POST", "/oauth/token", tokensReply("new-a", "new-r"));
  auto client = clientFor(service, "old-a", "old-r");
  std::vector<Tokens> renewed;
  client->Renewed = [&](const Tokens& tokens) { renewed.push_back(tokens); };

  auto me = client->Me(kCtx);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(me->Username, "mara");
  EXPECT_EQ(client->token(), "new-a");
  EXPECT_EQ(client->refreshToken(), "new-r");
  ASSERT_EQ(renewed.size(), 1u);
  EXPECT_EQ(renewed[0].AccessToken, "new-a");
  EXPECT_EQ(renewed[0].RefreshToken, "new-r");

  auto calls = service.requests("GET", "/v1/me");
  // ASSERT rather than EXPECT, since the lines below index both calls and would read past the end
  // if the retry were missing.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].header("Authorization"), "Bearer old-a");
  EXPECT_EQ(calls[1].header("Authorization"), "Bearer new-a");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer new-a");
  // The refresh token sent is the one held before the renewal, although the client holds new-r by
  // now.
  EXPECT_EQ(service.requests("POST", "/oauth/token")[0].formValue("refresh_token"), "old-r");
}

// The token reply names no refresh token, and old-r must not survive beside new-a: the pair is
// replaced as a whole, here by new-a and an empty refresh token.
TEST_F(RenewalTest, BothTokensAreReplacedEvenWithAnEmptyRefreshToken) {
  service.on("GET", "/v1/me", acceptOnly("new-a"));
  service.on("POST", "/oauth/token", FakeService::json(200, R"({"access_token": "new-a"})"));
  auto client = clientFor(service, "old-a", "old-r");
  ASSERT_TRUE(client->Me(kCtx));
  EXPECT_EQ(client->token(), "new-a");
  EXPECT_EQ(client->refreshToken(), "");
}

// The service answers 401 and then 403. The caller gets the 403 of the retry, not the 401 that
// started the renewal, and a count of 2 shows that there is no third attempt.
TEST_F(RenewalTest, TheRetryIsReturnedWhateverItIs) {
  service.onSequence("GET", "/v1/me",
                     {FakeService::json(401, R"({"message": "Unauthenticated."})"),
                      FakeService::json(403, R"({"message": "Forbidden for you."})")});
  service.on("POST", "/oauth/token", tokensReply("new-a", "new-r"));
  auto client = clientFor(service, "old-a", "old-r");
  auto me = client->Me(kCtx);
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().message(), "Forbidden for you.");
  EXPECT_EQ(service.count("GET", "/v1/me"), 2u);
}

// The count at the end takes in requests to every path, so 1 means neither a retry nor a call to
// the token endpoint.
TEST_F(RenewalTest, WithoutRefreshTokenThe401IsReturnedAtOnce) {
  service.on("GET", "/v1/me", acceptOnly("never"));
  auto client = clientFor(service, "stateless-token");
  auto me = client->Me(kCtx);
  ASSERT_FALSE(me);
  auto* detail = errorAs<ServiceError>(me.error());
  // The test must stop here on null, because the next line dereferences the pointer.
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Status, 401);
  EXPECT_EQ(me.error().message(), "Unauthenticated.");
  EXPECT_EQ(service.count(), 1u);
}

// When the token endpoint refuses, the caller sees the service's own 401 and not the invalid_grant
// text. The old pair stays, Renewed is not called, and the GET is not repeated, as there is no new
// token to repeat it with.
TEST_F(RenewalTest, AFailedRenewalReturnsTheFirst401) {
  service.on("GET", "/v1/me", acceptOnly("never"));
  service.on("POST", "/oauth/token",
             FakeService::json(
                 400, R"({"error": "invalid_grant", "error_description": "The refresh token is invalid."})"));
  auto client = clientFor(service, "old-a", "old-r");
  bool called = false;
  client->Renewed = [&](const Tokens&) { called = true; };
  auto me = client->Me(kCtx);
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().message(), "Unauthenticated.");
  EXPECT_EQ(errorAs<ServiceError>(me.error())->Status, 401);
  EXPECT_FALSE(called);
  EXPECT_EQ(client->token(), "old-a");
  EXPECT_EQ(client->refreshToken(), "old-r");
  EXPECT_EQ(service.count("GET", "/v1/me"), 1u);
  EXPECT_EQ(service.count("POST", "/oauth/token"), 1u);
}

TEST_F(RenewalTest, ATokenReplyWithoutAnAccessTokenIsNoRenewal) {
  // A 200 that carries no tokens must not replace a working sign-in with nothing.
  for (const char* reply : {"{}", R"({"refresh_token": "new-r"})", R"({"access_token": ""})"}) {
    SCOPED_TRACE(reply);
    // Each reply gets a service and a client of its own, so that no handler or token carries over
    // from the reply before.
    FakeService server;
    server.on("GET", "/v1/me", acceptOnly("never"));
    server.on("POST", "/oauth/token", FakeService::json(200, reply));
    auto client = clientFor(server, "old-a", "old-r");
    bool called = false;
    client->Renewed = [&](const Tokens&) { called = true; };
    auto me = client->Me(kCtx);
    ASSERT_FALSE(me);
    EXPECT_EQ(errorAs<ServiceError>(me.error())->Status, 401);
    EXPECT_FALSE(called);
    EXPECT_EQ(client->token(), "old-a");
    EXPECT_EQ(client->refreshToken(), "old-r");
  }
  // Through Me the caller sees only the first 401, so the reason for refusing such a reply is
  // checked on requireAccessToken directly.
  Tokens empty;
  auto refused = requireAccessToken(empty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the sign-in server answered without an access token");
}

// After invalid_grant the client asks Reload for a pair. One that differs from the pair that
// failed is taken over, and the GET is retried with it: two GETs, the first with old-a and the
// second with other-a.
TEST_F(RenewalTest, AUsedUpRefreshTokenTakesThePairAnotherRunKept) {
  // Two runs share the kept sign-in; the other one renewed first, so this refresh token is spent.
  service.on("GET", "/v1/me", acceptOnly("other-a"));
  service.on(
      "POST", "/oauth/token",
      FakeService::json(400, R"({"error": "invalid_grant", "error_description": "Token already used."})"));
  auto client = clientFor(service, "old-a", "old-r");
  int reloads = 0;
  client->Reload = [&]() -> std::optional<Tokens> {
    ++reloads;
    return Tokens{"other-a", "other-r"};
  };
  auto me = client->Me(kCtx);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(client->token(), "other-a");
  EXPECT_EQ(client->refreshToken(), "other-r");
  EXPECT_EQ(service.count("GET", "/v1/me"), 2u);

  // When the file holds the very pair that failed, the first 401 stands, and nothing loops.
  FakeService alone;
  alone.on("GET", "/v1/me", acceptOnly("never"));
  alone.on("POST", "/oauth/token", FakeService::json(400, R"({"error": "invalid_grant"})"));
  auto stale = clientFor(alone, "old-a", "old-r");
  // Reload hands back the pair the client already holds, so a retry could only fail again. The GET
  // count of 1 below shows that none is sent.
  stale->Reload = [] { return std::optional<Tokens>(Tokens{"old-a", "old-r"}); };
  auto refused = stale->Me(kCtx);
  ASSERT_FALSE(refused);
  EXPECT_EQ(errorAs<ServiceError>(refused.error())->Status, 401);
  EXPECT_EQ(alone.count("GET", "/v1/me"), 1u);
}

TEST_F(RenewalTest, CancellingDuringTheRenewalIsACancellationNotASignOut) {
  service.on("GET", "/v1/me", acceptOnly("new-a"));
  FakeReply slow = tokensReply("new-a", "new-r");
  // The delay is far longer than the 200 ms before the cancellation, which leaves time for the
  // first GET to fail and the renewal to be under way when the cancellation comes.
  slow.delay = std::chrono::seconds(10);
  service.on("POST", "/oauth/token", slow);
  auto client = clientFor(service, "old-a", "old-r");
  Context cancellable = Context::background();
  // The thread cancels its own copy of the context, and the test relies on this reaching the copy
  // given to Me.
  std::thread canceller([cancellable] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancellable.cancel();
  });
  auto me = client->Me(cancellable);
  // Joined before the first ASSERT, because a failing ASSERT returns from the test, and destroying
  // a thread that is still joinable ends the program.
  canceller.join();
  ASSERT_FALSE(me);
  EXPECT_NE(errorAs<CancelledError>(me.error()), nullptr) << me.error().message();
  // The 401 that started the renewal must not come back here, or a caller would take a cancelled
  // command for a rejected sign-in.
  EXPECT_EQ(errorAs<ServiceError>(me.error()), nullptr);
  EXPECT_EQ(client->token(), "old-a");
}

// A 307 repeats the POST with its body, and that body carries the refresh token. The hop must
// therefore be refused before anything is sent, which the zero count at the second service shows,
// and the old refresh token is kept.
TEST_F(RenewalTest, TheTokenRequestNeverFollowsARedirectToAnotherHost) {
  FakeService elsewhere;
  elsewhere.setStrict(false);
  service.on("GET", "/v1/me", acceptOnly("never"));
  service.on("POST", "/oauth/token", FakeService::redirect(307, elsewhere.url() + "/oauth/token"));
  auto client = clientFor(service, "old-a", "old-r");
  auto me = client->Me(kCtx);
  ASSERT_FALSE(me);
  EXPECT_EQ(elsewhere.count(), 0u) << "the refresh token went to another host";
  EXPECT_EQ(client->refreshToken(), "old-r");
}

// The client does hold a refresh token, so it could renew, but a 403 is not a reason to. The
// single request rules out both a token call and a retry.
TEST_F(RenewalTest, OtherErrorsAreNotRenewed) {
  service.on("GET", "/v1/me", FakeService::json(403, R"({"message": "No."})"));
  auto client = clientFor(service, "a", "r");
  EXPECT_FALSE(client->Me(kCtx));
  EXPECT_EQ(service.count(), 1u);
}

// Covers the two calls whose bodies are special: a file going out and a reply that is not JSON.
TEST_F(RenewalTest, UploadsAndDownloadsAreRenewedToo) {
  service.on("POST", "/v1/imports", [](const RecordedRequest& request) {
    return request.header("Authorization") == "Bearer new-a" ? FakeService::json(201, "{}")
                                                             : FakeService::json(401, "{}");
  });
  service.on("GET", "/v1/report", [](const RecordedRequest& request) {
    return request.header("Authorization") == "Bearer new-a" ? FakeService::text(200, "a,b", "text/csv")
                                                             : FakeService::json(401, "{}");
  });
  service.on("POST", "/oauth/token", tokensReply("new-a", "new-r"));
  auto client = clientFor(service, "old-a", "old-r");
  auto uploaded = client->Upload(kCtx, "POST", "imports", {}, {File{"file", "a.csv", "x"}});
  ASSERT_TRUE(uploaded) << uploaded.error().message();
  auto requests = service.requests("POST", "/v1/imports");
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_NE(requests[1].part("file"), nullptr);
  // The retry must carry the file's content again, not a form already used up by the first
  // attempt.
  EXPECT_EQ(requests[1].part("file")->content, "x");
  auto downloaded = client->Download(kCtx, "report");
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded->Body, "a,b");
  // The upload left new-a in the client, so the download succeeds at its first attempt and needs
  // no renewal of its own.
  EXPECT_EQ(service.count("POST", "/oauth/token"), 1u);
}

// Sixteen threads meet a 401 together: the token endpoint is called once, and every request is
// retried with the new token. The fake holds the old-token requests until all sixteen have
// arrived, so that every one of them really fails before any renewal.
TEST_F(RenewalTest, SixteenConcurrent401sCauseOneRenewal) {
  constexpr int kThreads = 16;
  std::mutex mutex;
  std::condition_variable allArrived;
  int arrived = 0;
  service.on("GET", "/v1/me", [&](const RecordedRequest& request) {
    // Retries are answered before the lock and the count, so only requests with the old token add
    // to `arrived`.
    if (request.header("Authorization") == "Bearer new-a")
      return FakeService::json(200, R"({"data": {"username": "mara"}})");
    std::unique_lock lock(mutex);
    ++arrived;
    allArrived.notify_all();
    // Waiting releases the lock, which lets the other handlers count themselves in. The sixteenth
    // finds 16 >= 16 and goes straight on, and its notify wakes the rest. The limit of 20 seconds
    // lets the test go on if some never arrive.
    allArrived.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= kThreads; });
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  });
  service.on("POST", "/oauth/token", [](const RecordedRequest&) {
    // A slow token endpoint widens the window in which a second renewal could start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return tokensReply("new-a", "new-r");
  });
  auto client = clientFor(service, "old-a", "old-r");
  // Atomic, because Renewed is called on whichever thread did the renewal, and a second renewal
  // could call it from another.
  std::atomic<int> renewedCalls{0};
  client->Renewed = [&](const Tokens&) { ++renewedCalls; };

  std::vector<std::thread> threads;
  // Sized before the threads start, so that each one writes only its own element and the vector
  // never reallocates under them.
  std::vector<std::string> results(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value, as the loop changes `i` while the threads run.
    threads.emplace_back([&, i] {
      auto me = client->Me(kCtx);
      results[i] = me ? me->Username : "error: " + me.error().message();
    });
  }
  for (auto& thread : threads) thread.join();

  for (const auto& result : results) EXPECT_EQ(result, "mara");
  EXPECT_EQ(service.count("POST", "/oauth/token"), 1u);
  EXPECT_EQ(renewedCalls.load(), 1);
  int old = 0;
  int renewed = 0;
  // Expected are 16 GETs with old-a and 16 with new-a, 32 in all. More old ones would mean a retry
  // with the spent token, and more new ones a request repeated twice.
  for (const auto& request : service.requests("GET", "/v1/me")) {
    if (request.header("Authorization") == "Bearer old-a") ++old;
    if (request.header("Authorization") == "Bearer new-a") ++renewed;
  }
  EXPECT_EQ(old, kThreads);
  EXPECT_EQ(renewed, kThreads);
  EXPECT_EQ(client->token(), "new-a");
}

// The request leaves with "stale" and its 401 comes back when the client already holds "fresh".
// The client has to compare the token it sent with the one it holds now, and retry with the latter
// instead of spending the refresh token r2.
TEST_F(RenewalTest, ARequestThatFailedWithATokenAlreadyReplacedRetriesWithoutRenewing) {
  // The client's token changed (another request renewed, or a sign-in) while this one was out.
  service.on("GET", "/v1/me", [&](const RecordedRequest& request) {
    return request.header("Authorization") == "Bearer fresh"
               ? FakeService::json(200, R"({"data": {"username": "x"}})")
               : FakeService::json(401, "{}");
  });
  auto client = clientFor(service, "stale", "r");
  service.on("GET", "/v1/slow-me", [&](const RecordedRequest& request) {
    // This runs while Do is still waiting for the reply, so the client must accept new tokens
    // during a request. On the retry it sets the same pair again, which changes nothing.
    client->setTokens({"fresh", "r2"});
    return request.header("Authorization") == "Bearer fresh" ? FakeService::json(200, "{}")
                                                             : FakeService::json(401, "{}");
  });
  auto reply = client->Do(kCtx, "GET", "slow-me");
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(service.count("POST", "/oauth/token"), 0u);
  auto calls = service.requests("GET", "/v1/slow-me");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].header("Authorization"), "Bearer fresh");
}

}  // namespace
}  // namespace plovrin::api
