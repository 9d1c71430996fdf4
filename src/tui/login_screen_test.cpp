// The sign-in screen against a scripted sign-in server: the code shown, the browser, approvals
// and refusals, the SignedIn hook, and a new code making the old one's approval count for
// nothing.
#include "tui/login_screen.h"

#include <gtest/gtest.h>

#include "support/tui_testing.h"
#include "tui/home_screen.h"

namespace plovrin::tui {
namespace {

using testing::key;
using testing::runCommand;
using testing::Session;

// The values go into the JSON unescaped, so they must hold no quotes or backslashes. Of the two
// addresses only the complete one carries the code: abcdwxyz gives an address ending in
// ?code=abcdwxyz.
std::string deviceCode(const std::string& secret, const std::string& userCode) {
  return R"({"device_code": ")" + secret + R"(", "user_code": ")" + userCode +
         R"(", "verification_uri": "https://rate.example/device",)"
         R"( "verification_uri_complete": "https://rate.example/device?code=)" +
         userCode + R"(", "interval": 1})";
}

class LoginTest : public ::testing::Test {
 public:
  // Sets up the answers that the start of a sign-in and the home screen after it ask for. The
  // token endpoint is left out: a test that waits for an approval or a refusal sets it itself.
  LoginTest() {
    service.on("POST", "/oauth/device/code", FakeService::json(200, deviceCode("secret-a", "abcdwxyz")));
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
    // The token is recorded before the result is given back, so kept grows even when the hook
    // fails. keepResult is read at the call, so a test can set it any time before the approval.
    options.SignedIn = [this](const api::Tokens& tokens) {
      kept.push_back(tokens.AccessToken);
      return keepResult;
    };
  }
  // Each device code is approved with tokens named after it.
  void approveEveryCode() {
    // The access token repeats the device code of the request, secret-a giving access-secret-a, so
    // a test can tell which attempt signed in.
    service.on("POST", "/oauth/token", [](const RecordedRequest& request) {
      return FakeService::json(200, R"({"access_token": "access-)" + request.formValue("device_code") +
                                        R"(", "refresh_token": "refresh"})");
    });
  }

  // Must stay above options, whose initialiser uses it: members are built in the order they are
  // declared.
  FakeService service;
  Options options = testing::optionsFor(service, "");
  std::vector<std::string> kept;
  Status keepResult = ok();
};

// No key is pressed here: building the Session runs the whole sign-in, from the code through the
// approval to the home screen.
TEST_F(LoginTest, AnApprovalKeepsTheTokensAndStartsOverOnHome) {
  approveEveryCode();
  Session session(options);
  EXPECT_EQ(kept, std::vector<std::string>{"access-secret-a"});
  EXPECT_EQ(options.Client->token(), "access-secret-a");
  EXPECT_EQ(options.Client->refreshToken(), "refresh");
  EXPECT_EQ(session.pathLine(), "Plovrin");
  EXPECT_EQ(session.statusLine(), "Signed in.");
  EXPECT_TRUE(session.body().starts_with("Hi Mara."));
  EXPECT_EQ(service.last().header("Authorization"), "Bearer access-secret-a");
}

TEST_F(LoginTest, ARefusalEndsTheAttemptOnTheScreen) {
  service.on("POST", "/oauth/token", FakeService::json(400, R"({"error": "access_denied"})"));
  Session session(options);
  EXPECT_EQ(session.body(), "Sign in to 127.0.0.1:" + std::to_string(service.port()) +
                                "\n\n"
                                "the sign-in was declined in the browser\n\n"
                                "Press r for a new code.");
  EXPECT_EQ(session.statusLine(), "");
  EXPECT_TRUE(kept.empty());
  approveEveryCode();
  session.press("r");
  EXPECT_EQ(session.pathLine(), "Plovrin");
}

// The client takes the tokens even when the hook cannot keep them, so the token is set although
// the screen stays and shows the hook's error.
TEST_F(LoginTest, AFailureToKeepTheSignInStaysOnTheScreen) {
  approveEveryCode();
  keepResult = Error("save sign-in: disk full");
  Session session(options);
  EXPECT_NE(session.body().find("save sign-in: disk full\n\nPress r for a new code."), std::string::npos);
  EXPECT_EQ(options.Client->token(), "access-secret-a");
}

TEST_F(LoginTest, AFailedStartShowsOnTheScreenNotTheStatusLine) {
  service.on("POST", "/oauth/device/code", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  Session session(options);
  EXPECT_EQ(session.statusLine(), "");
  EXPECT_NE(session.body().find("Unauthenticated.\n\nPress r for a new code."), std::string::npos)
      << session.body();
  EXPECT_EQ(service.count("POST", "/oauth/device/code"), 1u);
}

// Works on the model directly instead of a Session, because the wait for the first code has to be
// held back while r starts a second attempt. The answers then arrive in the order under test: code
// A, code B, approval A, approval B.
TEST_F(LoginTest, ANewCodeMakesTheOldApprovalCountForNothing) {
  service.onSequence("POST", "/oauth/device/code",
                     {FakeService::json(200, deviceCode("secret-a", "abcdwxyz")),
                      FakeService::json(200, deviceCode("secret-b", "efghstuv"))});
  approveEveryCode();
  auto model = New(options, false);
  const auto started = runCommand(model->init());
  ASSERT_EQ(started.size(), 1u);
  const term::Cmd waitForA = model->update(started[0]);
  // The bare abcdwxyz of the answer is shown in capitals with a hyphen in the middle.
  EXPECT_NE(term::stripEscapes(model->view()).find("    ABCD-WXYZ\n\nhttps://rate.example/device\n\nWaiting"),
            std::string::npos);

  const term::Cmd startB = model->update(key("r"));
  // The old code leaves the screen as soon as r is pressed, before the new one has arrived.
  EXPECT_NE(term::stripEscapes(model->view()).find("Asking for a code…"), std::string::npos);
  const auto startedB = runCommand(startB);
  ASSERT_EQ(startedB.size(), 1u);
  const term::Cmd waitForB = model->update(startedB[0]);

  // The first code is approved in the browser after all: it signs nobody in.
  for (const auto& msg : runCommand(waitForA)) EXPECT_FALSE(model->update(msg));
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(options.Client->token(), "");
  EXPECT_NE(term::stripEscapes(model->view()).find("EFGH-STUV"), std::string::npos);

  const auto approvedB = runCommand(waitForB);
  ASSERT_EQ(approvedB.size(), 1u);
  runCommand(model->update(approvedB[0]));
  EXPECT_EQ(kept, std::vector<std::string>{"access-secret-b"});
}

TEST_F(LoginTest, TheBrowserOpensOnlyOnceACodeIsShown) {
  std::vector<std::string> opened;
  Status opening = ok();
  // Captures opening by reference, so giving it an error later changes what the model already
  // built gets from the opener.
  options.OpenBrowser = [&](const std::string& address) {
    opened.push_back(address);
    return opening;
  };
  auto model = New(options, false);
  const auto started = runCommand(model->init());
  // The answer with the code is already in started, but the model has not been given it, so enter
  // has nothing to open.
  EXPECT_FALSE(model->update(key("enter"))) << "no code yet";
  EXPECT_TRUE(opened.empty());
  model->update(started[0]);  // its wait is left alone

  auto statusAfterEnter = [&] {
    const auto said = runCommand(model->update(key("enter")));
    // A key press that yields no message gives an empty StatusMsg, so a check of the text fails
    // instead of reading past the end of said.
    return said.empty() ? StatusMsg{} : *said[0].as<StatusMsg>();
  };
  StatusMsg said = statusAfterEnter();
  EXPECT_EQ(said.text, "Your browser is opening with the code filled in.");
  EXPECT_FALSE(said.err);
  EXPECT_EQ(opened, std::vector<std::string>{"https://rate.example/device?code=abcdwxyz"});
  opening = Error("no browser");
  said = statusAfterEnter();
  EXPECT_EQ(said.text, "Could not open a browser. Open the address yourself.");
  EXPECT_TRUE(said.err);
  options.OpenBrowser = nullptr;
  model = New(options, false);
  model->update(runCommand(model->init())[0]);
  said = statusAfterEnter();
  EXPECT_TRUE(said.err);
}

TEST(LoginScreen, ShowsTheHostWithoutItsScheme) {
  struct Case {
    const char* baseURL;
    const char* heading;
  } cases[] = {
      {"https://rate.example", "Sign in to rate.example"},
      {"http://localhost:8080", "Sign in to localhost:8080"},
      {"ftp://rate.example", "Sign in to ftp://rate.example"},
  };
  for (const auto& c : cases) {
    api::ClientOptions client;
    client.BaseURL = c.baseURL;
    Env env;
    env.client = std::make_shared<api::Client>(client);
    env.styles = newStyles(false);
    LoginScreen screen;
    EXPECT_EQ(term::stripEscapes(screen.view(env)), std::string(c.heading) + "\n\nAsking for a code…");
  }
}

}  // namespace
}  // namespace plovrin::tui
