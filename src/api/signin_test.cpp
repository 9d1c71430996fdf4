// The device sign-in: the code as shown, the exchanges with the sign-in server, and the pauses
// between polls (measured with a wait function that only records them).
#include "api/signin.h"

#include <gtest/gtest.h>

#include "api/oauth.h"
#include "build_info.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Grouping depends on the length alone: five or nine characters stay in one piece, and "ab-cd-ef",
// which is eight bytes with its dashes, still gets another dash in the middle.
TEST(DeviceCode, DisplaysEightCharactersAsTwoGroups) {
  const std::pair<const char*, const char*> cases[] = {
      {"wdjb7x2k", "WDJB-7X2K"},
      {"WDJB7X2K", "WDJB-7X2K"},
      {"abc12", "ABC12"},
      {"abcdefghi", "ABCDEFGHI"},
      {"", ""},
      {"ab-cd-ef", "AB-C-D-EF"},
  };
  for (const auto& [code, shown] : cases) {
    DeviceCode device;
    device.UserCode = code;
    EXPECT_EQ(device.Display(), shown) << code;
  }
}

// The sign-in server's refusal as the polls see it: status 400 with the code in the "error"
// member.
FakeReply oauthCode(const char* code) {
  return FakeService::json(400, std::string(R"({"error": ")") + code + "\"}");
}

const FakeReply kApproved = FakeService::json(200, R"({"access_token": "acc", "refresh_token": "ref"})");

// Gives each test a fresh fake service and a client made without a token, as before a sign-in. The
// service must be declared before the client, because members are initialized in that order and
// the client is made from the service.
class SignIn : public ::testing::Test {
 public:
  // Records each pause instead of waiting.
  WaitFunc recorder() {
    // The lambda captures the fixture by pointer, so it must not be used after the test has ended.
    // It always succeeds, which leaves the replies alone to decide when the polling stops.
    return [this](const Context&, milliseconds pause) -> Status {
      pauses.push_back(pause);
      return ok();
    };
  }
  // The interval is the one part that varies between tests; the device code is fixed so that the
  // form sent can be compared with it.
  DeviceCode code(int interval) {
    DeviceCode device;
    device.DeviceCode = "dev-secret";
    device.UserCode = "abcd2345";
    device.Interval = interval;
    return device;
  }

  FakeService service;
  std::unique_ptr<Client> client = clientFor(service);
  std::vector<milliseconds> pauses;
};

TEST_F(SignIn, StartsWithTheClientAndScope) {
  // The reply also has "expires_in", which DeviceCode has no field for; the sign-in must start all
  // the same.
  service.on("POST", "/oauth/device/code",
             FakeService::json(200, R"({"device_code": "dev", "user_code": "wdjb7x2k",
               "verification_uri": "https://plovrin.example/device",
               "verification_uri_complete": "https://plovrin.example/device?code=WDJB7X2K", "interval": 5,
               "expires_in": 900})"));
  auto started = StartSignIn(*client, kCtx);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(started->DeviceCode, "dev");
  EXPECT_EQ(started->UserCode, "wdjb7x2k");
  EXPECT_EQ(started->VerificationURI, "https://plovrin.example/device");
  EXPECT_EQ(started->VerificationURIComplete, "https://plovrin.example/device?code=WDJB7X2K");
  EXPECT_EQ(started->Interval, 5);
  auto request = service.last();
  // The whole form is compared, so an additional parameter would fail the test just as a missing
  // one would.
  EXPECT_EQ(request.form(), (Query{{"client_id", {build::kClientID}}, {"scope", {"cli:use"}}}));
}

TEST_F(SignIn, FinishesWithTheDeviceGrant) {
  service.on("POST", "/oauth/token", kApproved);
  auto tokens = FinishSignIn(*client, kCtx, code(5));
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->AccessToken, "acc");
  EXPECT_EQ(tokens->RefreshToken, "ref");
  EXPECT_EQ(service.last().form(), (Query{{"client_id", {build::kClientID}},
                                          {"device_code", {"dev-secret"}},
                                          {"grant_type", {"urn:ietf:params:oauth:grant-type:device_code"}}}));
}

// Each case pairs the replies with the pauses expected before them, so both lists have the same
// length. In "slow down once" the second reply asks for it, so the third pause is the first of 10
// seconds, and the "authorization_pending" replies after it do not bring the pause back to 5. An
// interval of 0 is taken as it is, with no least pause.
TEST_F(SignIn, SlowDownLengthensEveryLaterPause) {
  struct Case {
    const char* name;
    int interval;
    std::vector<FakeReply> replies;
    std::vector<milliseconds> pauses;
  } cases[] = {
      {"approved at once", 5, {kApproved}, {seconds(5)}},
      {"pending",
       5,
       {oauthCode("authorization_pending"), oauthCode("authorization_pending"), kApproved},
       {seconds(5), seconds(5), seconds(5)}},
      {"slow down once",
       5,
       {oauthCode("authorization_pending"), oauthCode("slow_down"), oauthCode("authorization_pending"),
        oauthCode("authorization_pending"), kApproved},
       {seconds(5), seconds(5), seconds(10), seconds(10), seconds(10)}},
      {"slow down twice",
       3,
       {oauthCode("slow_down"), oauthCode("slow_down"), kApproved},
       {seconds(3), seconds(8), seconds(13)}},
      {"no interval",
       0,
       {oauthCode("authorization_pending"), oauthCode("authorization_pending"), kApproved},
       {seconds(0), seconds(0), seconds(0)}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the pauses and requests of the case before must be cleared
    // or the counts below would add up.
    pauses.clear();
    service.clearRequests();
    service.onSequence("POST", "/oauth/token", c.replies);
    auto tokens = WaitForSignIn(*client, kCtx, code(c.interval), recorder());
    ASSERT_TRUE(tokens) << tokens.error().message();
    EXPECT_EQ(tokens->AccessToken, "acc");
    EXPECT_EQ(pauses, c.pauses);
    // As many polls as replies means that the wait neither stopped early nor polled again after
    // the approval.
    EXPECT_EQ(service.count("POST", "/oauth/token"), c.replies.size());
  }
}

// Each case answers the first poll with "authorization_pending" and the second with the final
// error, so the wait is shown to go on once and then stop. Two kinds of error are covered: fixed
// ones for known device-flow codes, and service errors that keep their status.
TEST_F(SignIn, OtherAnswersEndTheWait) {
  struct Case {
    FakeReply reply;
    std::string message;
    int status;  // of the service error; 0 for a fixed error
  } cases[] = {
      {oauthCode("access_denied"), "the sign-in was declined in the browser", 0},
      {oauthCode("expired_token"), "the code expired before it was approved; start again for a new one", 0},
      {FakeService::json(400, R"({"error": "invalid_client", "error_description": "Unknown client."})"),
       "Unknown client.", 400},
      {FakeService::json(500, "{}"), "the sign-in server answered with status 500", 500},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    pauses.clear();
    service.clearRequests();
    service.onSequence("POST", "/oauth/token", {oauthCode("authorization_pending"), c.reply});
    auto tokens = WaitForSignIn(*client, kCtx, code(5), recorder());
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error().message(), c.message);
    auto* serviceError = errorAs<ServiceError>(tokens.error());
    // A fixed error has no ServiceError detail, so the null pointer is mapped to the 0 that the
    // table uses for it.
    EXPECT_EQ(serviceError ? serviceError->Status : 0, c.status);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(service.count("POST", "/oauth/token"), 2u);
  }
}

// The third wait fails after two polls have been answered, so three waits go with just two
// requests. A request count of 3 would mean that the failed wait was ignored.
TEST_F(SignIn, AFailedWaitEndsItBeforeTheNextPoll) {
  service.on("POST", "/oauth/token", oauthCode("authorization_pending"));
  int waits = 0;
  // The test cancels this context, so it makes one of its own instead of using kCtx, which the
  // other tests pass along.
  auto cancelled = Context::background();
  auto tokens = WaitForSignIn(*client, cancelled, code(5), [&](const Context& given, milliseconds) -> Status {
    if (++waits == 3) {
      given.cancel();
      return cancelledError();
    }
    return ok();
  });
  ASSERT_FALSE(tokens);
  EXPECT_NE(errorAs<CancelledError>(tokens.error()), nullptr);
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(service.count("POST", "/oauth/token"), 2u);
}

// Passing no wait function selects the context's own sleep. With an interval of 3600 seconds, a
// sleep that ignored the cancellation would hold the test for an hour; the limit of 60 seconds
// leaves ample room for a slow machine.
TEST_F(SignIn, TheRealWaitEndsAtOnceWhenTheContextIsCancelled) {
  auto cancelled = Context::background();
  cancelled.cancel();
  auto started = std::chrono::steady_clock::now();
  auto tokens = WaitForSignIn(*client, cancelled, code(3600), nullptr);
  ASSERT_FALSE(tokens);
  EXPECT_NE(errorAs<CancelledError>(tokens.error()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(60));
  // The wait comes before the first poll, so a context cancelled beforehand means that no request
  // is sent at all.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(SignIn, LogoutDeletesTheSession) {
  service.on("DELETE", "/v1/session", FakeService::empty(204));
  // Signing out needs the token of the session to end, which the fixture's own client does not
  // have.
  auto signedIn = clientFor(service, "acc");
  ASSERT_TRUE(Logout(*signedIn, kCtx));
  EXPECT_EQ(service.last().header("Authorization"), "Bearer acc");
  EXPECT_EQ(service.last().body, "");

  // The same route now answers 401, to show that a refused sign-out is reported as an error with
  // its status and not taken for success.
  service.on("DELETE", "/v1/session", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  auto refused = Logout(*signedIn, kCtx);
  ASSERT_FALSE(refused);
  EXPECT_EQ(errorAs<ServiceError>(refused.error())->Status, 401);
}

}  // namespace
}  // namespace plovrin::api
