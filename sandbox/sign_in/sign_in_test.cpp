// The device sign-in, token expiry and renewal, and signing out.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Starting and polling must send the same client id, since the token endpoint refuses a device
// code that belongs to another client.
const std::string kClient = "6f1c2a9e-4b7d-4e25-9c3a-8d2f0b5e7a14";
const std::string kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";

Answer startSignIn(TestSandbox& sandbox) {
  return sandbox.form("/oauth/device/code", {{"client_id", kClient}, {"scope", "cli:use"}});
}

// If the sign-in did not start, the device code is sent as "" and the answer is invalid_request
// rather than a crash in the test.
Answer poll(TestSandbox& sandbox, const Answer& code) {
  return sandbox.form("/oauth/token", {{"grant_type", kDeviceGrant},
                                       {"client_id", kClient},
                                       {"device_code", code.body.value("device_code", "")}});
}

// Submits the approval page's form for the account "sandbox"; `decision` is "approve" or
// "decline".
Answer decide(TestSandbox& sandbox, const Answer& code, const std::string& decision) {
  return sandbox.form(
      "/device",
      {{"user_code", code.body.value("user_code", "")}, {"username", "sandbox"}, {"decision", decision}});
}

TEST(SignIn, AutoApprovedCodeGivesTokensForThePrimaryAccount) {
  // No account is named here, so the sign-in falls to the primary one, which the test expects to
  // be "sandbox".
  TestSandbox sandbox([](Settings& s) { s.autoApprove = true; });
  Answer code = startSignIn(sandbox);
  ASSERT_EQ(code.status, 200) << code.text;
  EXPECT_EQ(code.body["verification_uri"], sandbox.baseURL() + "/device");
  EXPECT_EQ(code.body["verification_uri_complete"],
            sandbox.baseURL() + "/device?user_code=" + code.body["user_code"].get<std::string>());
  // The reply carries the code as stored, without the hyphen that the page adds.
  EXPECT_EQ(code.body["user_code"].get<std::string>().size(), 8u);
  EXPECT_EQ(code.body["interval"], 5);

  // Polling at once works because an approved code is handled before the interval is looked at.
  Answer tokens = poll(sandbox, code);
  ASSERT_EQ(tokens.status, 200) << tokens.text;
  EXPECT_NE(tokens.body.value("refresh_token", ""), "");

  sandbox.token = tokens.body["access_token"];
  Answer me = sandbox.get("/v1/me");
  ASSERT_EQ(me.status, 200) << me.text;
  EXPECT_EQ(me.body["data"]["username"], "sandbox");
  EXPECT_EQ(me.body["data"]["email"], "sandbox@example.com");
}

TEST(SignIn, ApprovalPageShowsTheCodeAndApprovingEndsTheWait) {
  TestSandbox sandbox;
  Answer code = startSignIn(sandbox);
  std::string userCode = code.body["user_code"];

  // The code is still pending, so this poll also records its time, from which the interval is
  // measured.
  Answer pending = poll(sandbox, code);
  EXPECT_EQ(pending.status, 400);
  EXPECT_EQ(pending.body["error"], "authorization_pending");

  // The code is typed in lower case with a hyphen, as people do.
  std::string typed = userCode.substr(0, 4) + "-" + userCode.substr(4);
  for (char& c : typed) c = static_cast<char>(std::tolower(c));
  Answer page = sandbox.get("/device?user_code=" + typed);
  ASSERT_EQ(page.status, 200);
  // The page must show the upper-case form with its hyphen, although the address held lower case.
  EXPECT_NE(page.text.find(userCode.substr(0, 4) + "-" + userCode.substr(4)), std::string::npos);
  EXPECT_NE(page.text.find("Sandbox User (@sandbox)"), std::string::npos);
  EXPECT_NE(page.text.find(">Approve<"), std::string::npos);
  EXPECT_NE(page.text.find(">Decline<"), std::string::npos);

  EXPECT_EQ(decide(sandbox, code, "approve").status, 200);
  // Waits out the interval as a polite client would; the approved code would give its tokens
  // without it.
  sandbox.advance(5);
  Answer tokens = poll(sandbox, code);
  ASSERT_EQ(tokens.status, 200) << tokens.text;
  EXPECT_EQ(tokens.body["token_type"], "Bearer");

  // A device code gives tokens once.
  Answer again = poll(sandbox, code);
  // The first successful poll set the state to "used", which is checked before expiry and
  // interval, so the repeat gets invalid_grant and not slow_down.
  EXPECT_EQ(again.body["error"], "invalid_grant");
}

// Uses two separate codes, because a declined code would go on answering access_denied and never
// reach the expiry check.
TEST(SignIn, DeclinedAndExpiredCodesStopTheWait) {
  TestSandbox sandbox;
  Answer declined = startSignIn(sandbox);
  EXPECT_EQ(decide(sandbox, declined, "decline").status, 200);
  EXPECT_EQ(poll(sandbox, declined).body["error"], "access_denied");

  Answer expired = startSignIn(sandbox);
  // 900 seconds must cover the default lifetime; a code counts as expired from the very second its
  // limit is reached.
  sandbox.advance(15 * 60);
  EXPECT_EQ(poll(sandbox, expired).body["error"], "expired_token");
  // Nor can it be approved any more.
  EXPECT_EQ(decide(sandbox, expired, "approve").status, 404);
}

TEST(SignIn, PollingFasterThanTheIntervalSlowsDown) {
  TestSandbox sandbox;
  Answer code = startSignIn(sandbox);
  EXPECT_EQ(poll(sandbox, code).body["error"], "authorization_pending");
  // Follows the first poll without a wait, which is less than the interval of 5, so the interval
  // grows to 10.
  EXPECT_EQ(poll(sandbox, code).body["error"], "slow_down");
  // The interval is now 10 seconds: 5 is too soon, 10 is not.
  sandbox.advance(5);
  EXPECT_EQ(poll(sandbox, code).body["error"], "slow_down");
  // The early poll at second 5 raised the interval again, from 10 to 15, and restarted the wait.
  // This one comes at second 20, and 20 - 5 = 15 is no longer below the interval.
  sandbox.advance(15);
  EXPECT_EQ(poll(sandbox, code).body["error"], "authorization_pending");
}

TEST(SignIn, MalformedSignInRequestsAreRefusedWithOAuthErrors) {
  TestSandbox sandbox;
  // Each row is built to fail at one particular check, with the fields needed by the earlier
  // checks filled in: the grant type cases, for instance, carry a client id, because that is
  // tested first.
  struct Case {
    const char* path;
    httplib::Params fields;
    const char* error;
  } cases[] = {
      {"/oauth/device/code", {}, "invalid_request"},
      {"/oauth/device/code", {{"client_id", kClient}, {"scope", "admin"}}, "invalid_scope"},
      {"/oauth/token", {{"client_id", kClient}}, "invalid_request"},
      {"/oauth/token", {{"client_id", kClient}, {"grant_type", "password"}}, "unsupported_grant_type"},
      {"/oauth/token",
       {{"client_id", kClient}, {"grant_type", kDeviceGrant}, {"device_code", "nope"}},
       "invalid_grant"},
      {"/oauth/token",
       {{"client_id", kClient}, {"grant_type", "refresh_token"}, {"refresh_token", "nope"}},
       "invalid_grant"},
  };
  for (const auto& c : cases) {
    Answer answer = sandbox.form(c.path, c.fields);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the path in the
    // message tells which endpoint it was.
    EXPECT_EQ(answer.status, 400) << c.path;
    EXPECT_EQ(answer.body["error"], c.error) << c.path << " " << answer.text;
    EXPECT_NE(answer.body.value("error_description", ""), "");
  }
}

TEST(Tokens, AnExpiredTokenIsRefusedAndTheRefreshGrantRenewsBoth) {
  TestSandbox sandbox([](Settings& s) { s.tokenTtl = 60; });
  // signIn also leaves its access token in the sandbox, which is why the next request succeeds
  // without setting one.
  SignIn first = sandbox.signIn();
  EXPECT_EQ(sandbox.get("/v1/me").status, 200);

  // One second past the 60-second lifetime set above.
  sandbox.advance(61);
  Answer refused = sandbox.get("/v1/me");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body["message"], "Unauthenticated.");
  EXPECT_EQ(refused.header("WWW-Authenticate"), "Bearer");

  Answer renewed = sandbox.form(
      "/oauth/token",
      {{"grant_type", "refresh_token"}, {"client_id", kClient}, {"refresh_token", first.refresh}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  // The renewed token gets the full lifetime again, counted from the renewal.
  EXPECT_EQ(renewed.body["expires_in"], 60);
  // A renewal through form does not replace the sandbox's token, so the new one is put in place by
  // hand.
  sandbox.token = renewed.body["access_token"];
  EXPECT_EQ(sandbox.get("/v1/me").status, 200);

  // Each refresh token is spent once.
  Answer reused = sandbox.form(
      "/oauth/token",
      {{"grant_type", "refresh_token"}, {"client_id", kClient}, {"refresh_token", first.refresh}});
  EXPECT_EQ(reused.body["error"], "invalid_grant");
}

TEST(Tokens, SigningOutEndsTheSessionAndMissingTokensAreRefused) {
  TestSandbox sandbox;
  SignIn signIn = sandbox.signIn();
  Answer out = sandbox.del("/v1/session");
  EXPECT_EQ(out.status, 200);
  // The sandbox still sends the same, unexpired token; the 401 shows that the session behind it is
  // gone.
  EXPECT_EQ(sandbox.get("/v1/me").status, 401);
  Answer renewal = sandbox.form(
      "/oauth/token",
      {{"grant_type", "refresh_token"}, {"client_id", kClient}, {"refresh_token", signIn.refresh}});
  // Signing out must end the refresh token as well, or the client could simply renew the closed
  // session.
  EXPECT_EQ(renewal.body["error"], "invalid_grant");

  // An empty token and one that was never issued must be refused alike.
  sandbox.token = "";
  EXPECT_EQ(sandbox.get("/v1/categories").status, 401);
  sandbox.token = "made-up";
  EXPECT_EQ(sandbox.get("/v1/categories").status, 401);
}

}  // namespace
}  // namespace plovrin::sandbox
