/*
 * Checks how sign-in refusals become errors and what sign-in requests carry. The OAuthErrors tests
 * hand literal bodies to oauthError, while those on the OAuthTest fixture run a Client against a
 * scripted service and look at the request it recorded or the error it returned. The last test
 * pins the form of the client identifier built into the program.
 */
#include "api/oauth.h"

#include <gtest/gtest.h>

#include "api/client.h"
#include "api/record_reply.h"
#include "build_info.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

TEST(OAuthErrors, TheFourCodesAreFixedAndRecognisable) {
  struct Case {
    std::string_view code;
    const char* message;
  } cases[] = {
      {kAuthorizationPending, "the code was not approved yet"},
      {kSlowDown, "asked too often"},
      {kAccessDenied, "the sign-in was declined in the browser"},
      {kExpiredToken, "the code expired before it was approved; start again for a new one"},
  };
  for (const auto& c : cases) {
    // The description is sent to show that it does not replace the fixed text.
    Error err =
        oauthError(400, R"({"error": ")" + std::string(c.code) + R"(", "error_description": "ignored"})");
    EXPECT_EQ(err.message(), c.message);
    EXPECT_TRUE(isOAuthError(err, c.code));
    // The fixed errors hold no ServiceError, so code that looks for a status finds none here.
    EXPECT_EQ(errorAs<ServiceError>(err), nullptr);
  }
  Error pending = oauthError(400, R"({"error": "authorization_pending"})");
  EXPECT_FALSE(isOAuthError(pending, kSlowDown));
  // The code is still found under an added prefix, so callers may wrap the error before it is
  // tested.
  EXPECT_TRUE(isOAuthError(wrap("sign in: ", pending), kAuthorizationPending));
}

TEST(OAuthErrors, OtherCodesBecomeServiceErrorsWithTheBestText) {
  // Both texts are present, and "error_description" is preferred to "message".
  Error err =
      oauthError(400, R"({"error": "invalid_grant", "error_description": "The refresh token is invalid.",
                                 "message": "unused"})");
  EXPECT_EQ(err.message(), "The refresh token is invalid.");
  // Stops the test here if the detail is missing, since the next line dereferences it.
  ASSERT_NE(errorAs<ServiceError>(err), nullptr);
  EXPECT_EQ(errorAs<ServiceError>(err)->Status, 400);
  // The code stays findable, so that renewal can tell a used-up refresh token.
  EXPECT_TRUE(isOAuthError(err, kInvalidGrant));
  // An empty body names no code, so there is no OAuthError to match.
  EXPECT_FALSE(isOAuthError(oauthError(500, ""), kInvalidGrant));

  EXPECT_EQ(
      oauthError(401, R"({"error": "invalid_client", "message": "Client authentication failed"})").message(),
      "Client authentication failed");
  Error bare = oauthError(500, "");
  EXPECT_EQ(bare.message(), "the sign-in server answered with status 500");
  EXPECT_EQ(errorAs<ServiceError>(bare)->Status, 500);
  // A body that is not JSON ends in the same fallback text as an empty one.
  EXPECT_EQ(oauthError(404, "<html>").message(), "the sign-in server answered with status 404");
}

// Holds only the service, because the tests need clients with different tokens and options.
class OAuthTest : public ::testing::Test {
 public:
  FakeService service;
};

TEST_F(OAuthTest, PostsTheFormOutsideV1WithoutTokenOrLanguage) {
  service.on("POST", "/oauth/device/code", FakeService::json(200, R"({"device_code": "d", "interval": 5})"));
  // The client is given tokens and a locale; without them the two checks for missing headers at
  // the end would prove nothing.
  ClientOptions options = optionsFor(service, "access", "refresh");
  options.Locale = "fr";
  Client client(options);
  JSON reply;
  ASSERT_TRUE(client.oauth(kCtx, "device/code",
                           {{"client_id", {build::kClientID}}, {"scope", {"read write"}}}, into(reply)));
  EXPECT_EQ(reply["device_code"], "d");
  RecordedRequest got = service.last();
  EXPECT_EQ(got.path, "/oauth/device/code");
  // Form encoding writes the space in "read write" as a plus sign.
  EXPECT_EQ(got.body, std::string("client_id=") + build::kClientID + "&scope=read+write");
  EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(got.header("Accept"), "application/json");
  EXPECT_EQ(got.header("User-Agent"), "plovrin-cli");
  EXPECT_FALSE(got.hasHeader("Authorization"));
  EXPECT_FALSE(got.hasHeader("Accept-Language"));
}

TEST_F(OAuthTest, ErrorRepliesAreNotRenewed) {
  service.on("POST", "/oauth/token", FakeService::json(400, R"({"error": "slow_down"})"));
  auto client = clientFor(service, "access", "refresh");
  JSON reply;
  auto got = client->oauth(kCtx, "token", {{"grant_type", {"x"}}}, into(reply));
  ASSERT_FALSE(got);
  EXPECT_TRUE(isOAuthError(got.error(), kSlowDown));
  // A single request shows that the refusal was neither retried nor answered with a renewal,
  // although the client holds a refresh token.
  EXPECT_EQ(service.count(), 1u);
}

TEST_F(OAuthTest, AReplyThatIsNotJSONAsksWhetherHostIsTheAPI) {
  // The status is 200, so oauthError is not involved; the failure comes from parsing the body.
  service.on("POST", "/oauth/token", FakeService::text(200, "<html>sign in</html>", "text/html"));
  auto client = clientFor(service);
  Tokens tokens;
  auto got = client->oauth(kCtx, "token", {}, into(tokens));
  ASSERT_FALSE(got);
  EXPECT_EQ(
      got.error().message(),
      fmt::format(
          "unexpected response from {} (status 200, not the JSON expected): is --host the API (e.g. {})?",
          service.url(), build::kDefaultEndpoint));
}

TEST_F(OAuthTest, RenewSendsTheRefreshGrant) {
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "new-a", "refresh_token": "new-r",
                                                              "token_type": "Bearer", "expires_in": 3600})"));
  auto client = clientFor(service, "old-a", "old-r");
  auto tokens = client->Renew(kCtx, "old-r");
  ASSERT_TRUE(tokens) << tokens.error().message();
  EXPECT_EQ(tokens->AccessToken, "new-a");
  EXPECT_EQ(tokens->RefreshToken, "new-r");
  RecordedRequest got = service.last();
  EXPECT_EQ(got.formValue("grant_type"), "refresh_token");
  EXPECT_EQ(got.formValue("client_id"), build::kClientID);
  EXPECT_EQ(got.formValue("refresh_token"), "old-r");
  // The form is written with its keys ascending, whatever order Renew lists them in.
  EXPECT_EQ(got.body,
            std::string("client_id=") + build::kClientID + "&grant_type=refresh_token&refresh_token=old-r");
  // Renew alone changes nothing in the client.
  EXPECT_EQ(client->token(), "old-a");
}

// The canonical form is 36 characters in groups of 8, 4, 4, 4 and 12, which puts the hyphens at
// indexes 8, 13, 18 and 23.
TEST(ClientIdentifier, IsACanonicalUUID) {
  std::string_view id = build::kClientID;
  ASSERT_EQ(id.size(), 36u);
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-');
    } else {
      // The cast matters because isxdigit is undefined for a negative char.
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i]))) << id;
    }
  }
}

}  // namespace
}  // namespace plovrin::api
