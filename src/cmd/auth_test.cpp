// The auth commands: signing in with a device code, who is signed in, a fresh token, signing out;
// in the kept mode (a config file in a temporary folder) and the stateless mode (a token given).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "config/config.h"
#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The reply body of `GET /v1/me` for a signed-in account. The fields sit under "data", while
// `status --json` is expected to print the inner object alone, so the wrapper has to stay for that
// check to mean anything.
const char* const kAccount =
    R"({"data": {"name": "Mara Voss", "username": "mara", "email": "mara@example.com"}})";
const char* const kDeviceSecret = "dev-secret-123";

// Builds an OAuth refusal: a 400 with the code under "error", so the client has to read the body,
// not the status, to tell "authorization_pending" from "access_denied". The code is pasted in
// without JSON escaping, so pass plain words.
FakeReply oauthCode(const char* code) {
  return FakeService::json(400, std::string(R"({"error": ")") + code + "\"}");
}

// The auth commands run with the configuration file of the test (PLOVRIN_CONFIG), the host left
// to it or to --host, or stateless.
class AuthCommand : public CommandTest {
 protected:
  // Replaces the whole file. The stream is a temporary that closes at the end of this statement,
  // so the text is written out before a following run() opens the file.
  void keep(const Config& config) { std::ofstream(configPath()) << encodeConfig(config); }
  // Returns the raw text, so a before-and-after comparison also catches a rewrite that changes
  // only spacing. A file that cannot be opened gives an empty string, not a failure.
  std::string configText() const {
    std::ifstream file(configPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Comparing ordered_json values also compares the order of their keys, so expected objects must
  // list host, token, refreshToken and username in the order the file has them. Parsing throws
  // when the file is missing or malformed.
  nlohmann::ordered_json configJSON() const { return nlohmann::ordered_json::parse(configText()); }

  // Puts "auth" in front, so tests name just the subcommand. PLOVRIN_CONFIG is set last and
  // overrides a caller's value, while the other variables in options.env stay. Stateless runs
  // therefore get the same path, which lets tests check that they leave that file alone.
  RunResult run(std::vector<std::string> args, RunOptions options = {}) {
    args.insert(args.begin(), "auth");
    options.env["PLOVRIN_CONFIG"] = configPath();
    return runPlovrin(args, options);
  }
  // Gives the token and the host through the environment. No refresh token comes with them, so a
  // 401 in this mode cannot be answered with a renewal.
  RunOptions stateless(std::string token = "t") {
    return {.env = {{"PLOVRIN_TOKEN", token}, {"PLOVRIN_HOST", service.url()}}};
  }
  // The order is host, access token, refresh token, username: "acc" is expected as the Bearer
  // value and "ref" as the refresh_token sent on renewal.
  Config signedIn() const { return Config{service.url(), "acc", "ref", "mara"}; }

  // The sign-in server of a code that is approved after one "not yet".
  void approveAfterOnePoll() {
    // The user code arrives in lower case without a dash and is expected on screen as WDJB-7X2K,
    // so the command has to reformat it. The interval of 5 is in seconds and sets the pause
    // between polls.
    service.on(
        "POST", "/oauth/device/code",
        FakeService::json(
            200, R"({"device_code": ")" + std::string(kDeviceSecret) +
                     R"(", "user_code": "wdjb7x2k", "verification_uri": "https://plovrin.example/device",
                "verification_uri_complete": "https://plovrin.example/device?code=WDJB7X2K",
                 "interval": 5})"));
    // The replies are served in order: the first poll is told to go on waiting, the second gets
    // the tokens. A full login thus makes two token requests and then reads the account.
    service.onSequence(
        "POST", "/oauth/token",
        {oauthCode("authorization_pending"),
         FakeService::json(
             200, R"({"access_token": "acc-new", "refresh_token": "ref-new", "token_type": "Bearer"})")});
    service.on("GET", "/v1/me", FakeService::json(200, kAccount));
  }
};

// The start of stderr that approved, declined and cancelled logins share. Instructions go there,
// so that stdout holds just the result line.
const char* const kCodeBlock =
    "Approve this code in your browser to sign in:\n"
    "\n"
    "    WDJB-7X2K    https://plovrin.example/device\n"
    "\n";
const char* const kWaiting = "Waiting for the approval\u2026 (Ctrl+C to give up)\n";

TEST_F(AuthCommand, LoginShowsTheCodeWaitsAndKeepsTheSignIn) {
  // The sign-in kept beforehand is for another host, so the comparison of the file below shows
  // that --host wins and that host, tokens and username are all replaced.
  keep({"https://old.example", "old-token", "old-refresh", "someone"});
  approveAfterOnePoll();
  std::vector<milliseconds> pauses;
  int browsers = 0;
  auto result = run({"login", "--no-browser", "--host", service.url()},
                    {.stdinIsTerminal = true, .setup = [&](App& app) {
                       // Records the pause instead of sleeping. Returning ok lets the login go on
                       // to its next poll.
                       app.Wait = [&pauses](const Context&, milliseconds pause) -> Status {
                         pauses.push_back(pause);
                         return ok();
                       };
                       // stdin counts as a terminal in this run, so --no-browser alone has to keep
                       // this counter at 0.
                       app.OpenBrowser = [&browsers](const std::string&) -> Status {
                         ++browsers;
                         return ok();
                       };
                     }});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Signed in as Mara Voss (@mara).\n");
  EXPECT_EQ(result.err, std::string(kCodeBlock) + kWaiting);
  EXPECT_EQ(browsers, 0);
  // A pause comes before each poll, the first included: 5 s, "authorization_pending", 5 s, tokens.
  EXPECT_EQ(pauses, (std::vector<milliseconds>{seconds(5), seconds(5)}));
  EXPECT_EQ(configJSON(),
            nlohmann::ordered_json::parse(R"({"host": ")" + service.url() + R"(", "token": "acc-new",
              "refreshToken": "ref-new", "username": "mara"})"));
  // The account is read last and with the new token, because the name in the "Signed in" line
  // comes from that reply.
  EXPECT_EQ(service.last().path, "/v1/me");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer acc-new");
  EXPECT_EQ(service.requests("POST", "/oauth/token")[0].formValue("device_code"), kDeviceSecret);
  // The device code is what the client trades for tokens, so like them it must appear in neither
  // stream. The user code is different: it is meant to be seen.
  for (const char* secret : {kDeviceSecret, "acc-new", "ref-new"}) {
    EXPECT_EQ(result.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
  }
}

// Opening is tried when stdin is a terminal and --no-browser is absent; the sentence about it also
// needs the attempt to succeed. In the second case the address is recorded, OpenBrowser fails, and
// the login must still end with code 0.
TEST_F(AuthCommand, LoginOpensTheBrowserOnlyFromATerminal) {
  struct Case {
    const char* name;
    bool noBrowser;
    bool terminal;
    bool browserStarts;
    bool opened;
    bool said;
  } cases[] = {
      {"terminal", false, true, true, true, true},
      {"browser cannot start", false, true, false, true, false},
      {"stdin from a file", false, false, true, false, false},
      {"--no-browser", true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous login has used up the pending reply and the tokens, so each case registers the
    // routes again to start from the first poll.
    service.clearRoutes();
    approveAfterOnePoll();
    std::vector<std::string> opened;
    std::vector<std::string> args = {"login", "--host", service.url()};
    if (c.noBrowser) args.push_back("--no-browser");
    auto result = run(args, {.stdinIsTerminal = c.terminal, .setup = [&](App& app) {
                               app.OpenBrowser = [&opened, &c](const std::string& address) -> Status {
                                 opened.push_back(address);
                                 if (!c.browserStarts) return Error("no browser here");
                                 return ok();
                               };
                             }});
    ASSERT_EQ(result.code, 0) << result.err;
    // The browser gets the complete address with the code in it, while stderr shows the short
    // address next to the code for entering it by hand.
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{"https://plovrin.example/device?code=WDJB7X2K"}
                               : std::vector<std::string>{});
    const std::string said = c.said ? "Your browser is opening with the code filled in.\n" : "";
    EXPECT_EQ(result.err, kCodeBlock + said + kWaiting);
  }
}

TEST_F(AuthCommand, LoginWithAGivenTokenIsAUsageError) {
  // The refusal names where the token came from, so both sources are tried. It has to come before
  // any request and before the file is written, which the last two checks of this test cover.
  auto byEnvironment = run({"login"}, stateless());
  EXPECT_EQ(byEnvironment.code, 2);
  EXPECT_EQ(byEnvironment.err,
            "Error: a token is already given with PLOVRIN_TOKEN; `auth login` keeps a sign-in in the config "
            "file, so "
            "run it without one\nRun `plovrin --help` or `plovrin <command> --help` for usage.\n");
  auto byFlag = run({"login", "--token", "t", "--host", service.url()});
  EXPECT_EQ(byFlag.code, 2);
  EXPECT_NE(byFlag.err.find("a token is already given with --token;"), std::string::npos) << byFlag.err;
  EXPECT_EQ(service.count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(configPath()));
}

TEST_F(AuthCommand, LoginThatIsNotApprovedLeavesTheFileAlone) {
  checkRoutesUsed = false;  // the routes are there for requests that must not come
  const std::pair<const char*, const char*> cases[] = {
      {"access_denied", "Error: the sign-in was declined in the browser\n"},
      {"expired_token", "Error: the code expired before it was approved; start again for a new one\n"},
  };
  keep(signedIn());
  const std::string before = configText();
  for (const auto& [code, line] : cases) {
    SCOPED_TRACE(code);
    service.clearRoutes();
    approveAfterOnePoll();
    // Replaces the approving sequence registered just above. "slow_down" must keep the polling
    // going and the second code must end it, so each case meets both a passing and a final
    // refusal.
    service.onSequence("POST", "/oauth/token", {oauthCode("slow_down"), oauthCode(code)});
    // No --host is given, so the address of the service has to come from the kept file.
    auto result = run({"login", "--no-browser"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(kCodeBlock) + kWaiting + line);
    EXPECT_EQ(configText(), before);
  }
}

TEST_F(AuthCommand, CtrlCDuringTheWaitEndsAtOnceAndLeavesTheFileAlone) {
  checkRoutesUsed = false;  // the routes are there for requests that must not come
  keep(signedIn());
  const std::string before = configText();
  approveAfterOnePoll();
  auto result = run({"login", "--no-browser"}, {.setup = [](App& app) {
                      // What Ctrl+C does: the run's context is cancelled while the wait is on.
                      app.Wait = [](const Context& ctx, milliseconds) -> Status {
                        ctx.cancel();
                        return cancelledError();
                      };
                    }});
  // 130 is the shell convention for an interrupted program: 128 plus 2, the number of SIGINT. No
  // error line follows the waiting line, and the cancelled pause comes before the first poll,
  // hence no token request.
  EXPECT_EQ(result.code, 130);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(kCodeBlock) + kWaiting);
  EXPECT_EQ(service.count("POST", "/oauth/token"), 0u);
  EXPECT_EQ(configText(), before);
}

TEST_F(AuthCommand, LoginSaysWhenTheSignInCannotBeKept) {
  approveAfterOnePoll();
  // The folder of the config file turns into a file while the account is read.
  service.on("GET", "/v1/me", [this](const RecordedRequest&) {
    // At this point the tokens are issued and only saving is left. With a plain file at the
    // folder's path, the config file below it cannot be created.
    std::filesystem::remove_all(folder.path());
    std::ofstream(folder.path()) << "in the way";
    return FakeService::json(200, kAccount);
  });
  auto result = run({"login", "--no-browser", "--host", service.url()});
  EXPECT_EQ(result.code, 1);
  // The "Signed in" line must wait until the file is written, so a failed save leaves stdout
  // empty.
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("\nError: save sign-in: "), std::string::npos) << result.err;
}

TEST_F(AuthCommand, StatusSaysWhoAndWhere) {
  service.on("GET", "/v1/me", FakeService::json(200, kAccount));
  keep(signedIn());
  auto kept = run({"status"});
  EXPECT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.out,
            "Signed in to " + service.url() +
                " as Mara Voss (@mara, mara@example.com).\nThe tokens are kept in the config file " +
                configPath() + ".\n");
  EXPECT_EQ(kept.err, "");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer acc");

  // The file still holds "acc", yet the token from the environment is sent and named: a given
  // token wins over the kept sign-in.
  auto byEnvironment = run({"status"}, stateless("env-token"));
  EXPECT_EQ(byEnvironment.out,
            "Signed in to " + service.url() +
                " as Mara Voss (@mara, mara@example.com) with the token from PLOVRIN_TOKEN.\n");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer env-token");
  auto byFlag = run({"status", "--token", "flag-token", "--host", service.url()});
  EXPECT_EQ(byFlag.out, "Signed in to " + service.url() +
                            " as Mara Voss (@mara, mara@example.com) with the token from --token.\n");

  auto json = run({"status", "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(
      json.out,
      "{\n  \"name\": \"Mara Voss\",\n  \"username\": \"mara\",\n  \"email\": \"mara@example.com\"\n}\n");
}

TEST_F(AuthCommand, StatusAndTokenNeedAValidSignIn) {
  for (const char* command : {"status", "token"}) {
    SCOPED_TRACE(command);
    // The refused run of the previous command reached the service; without this its request would
    // spoil the count of 0 below in the second round.
    service.clearRequests();
    auto signedOut = run({command});
    EXPECT_EQ(signedOut.code, 4);
    EXPECT_EQ(signedOut.err,
              "Error: you are not signed in. Run `plovrin auth login`, or pass --token or PLOVRIN_TOKEN\n");
    EXPECT_EQ(service.count(), 0u);

    // A token without a refresh token ends with code 4 on a 401. For `token` this also shows that
    // a given token is tried on the service before it is printed.
    service.on("GET", "/v1/me", FakeService::json(401, R"({"message": "Unauthenticated."})"));
    auto refused = run({command}, stateless("stale"));
    EXPECT_EQ(refused.code, 4);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(
        refused.err,
        "Error: you are not signed in, or the token is no longer valid. Run `plovrin auth login`, or pass a "
        "valid --token.\n");

    auto extra = run({command, "now"});
    EXPECT_EQ(extra.code, 2);
  }
  auto quiet = run({"token", "-q"}, stateless());
  EXPECT_EQ(quiet.code, 2);
  EXPECT_NE(quiet.err.find("unknown shorthand flag: 'q' in -q"), std::string::npos) << quiet.err;
}

TEST_F(AuthCommand, TokenPrintsOnlyTheTokenRenewedWhenNeeded) {
  service.on("GET", "/v1/me", FakeService::json(200, kAccount));
  auto given = run({"token"}, stateless("given-token"));
  EXPECT_EQ(given.code, 0) << given.err;
  EXPECT_EQ(given.out, "given-token\n");
  EXPECT_EQ(given.err, "");

  keep(signedIn());
  // The renewal goes: "acc" gets 401, "ref" is traded for the new pair, the same request is
  // repeated with "acc-2" and gets 200. Both new tokens must then be in the file, with host and
  // username unchanged.
  service.onSequence(
      "GET", "/v1/me",
      {FakeService::json(401, R"({"message": "Unauthenticated."})"), FakeService::json(200, kAccount)});
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "acc-2", "refresh_token": "ref-2"})"));
  auto renewed = run({"token"});
  EXPECT_EQ(renewed.code, 0) << renewed.err;
  EXPECT_EQ(renewed.out, "acc-2\n");
  EXPECT_EQ(renewed.err, "");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer acc-2");
  EXPECT_EQ(service.requests("POST", "/oauth/token")[0].formValue("refresh_token"), "ref");
  EXPECT_EQ(configJSON(),
            nlohmann::ordered_json::parse(R"({"host": ")" + service.url() + R"(", "token": "acc-2",
              "refreshToken": "ref-2", "username": "mara"})"));
}

TEST_F(AuthCommand, ARenewedSignInThatCannotBeSavedIsSaidOnce) {
  keep(signedIn());
  service.onSequence(
      "GET", "/v1/me",
      {FakeService::json(401, R"({"message": "Unauthenticated."})"), FakeService::json(200, kAccount)});
  // The folder of the config file turns into a file while the token is renewed.
  service.on("POST", "/oauth/token", [this](const RecordedRequest&) {
    std::filesystem::remove_all(folder.path());
    std::ofstream(folder.path()) << "in the way";
    return FakeService::json(200, R"({"access_token": "acc-2", "refresh_token": "ref-2"})");
  });
  auto result = run({"status"});
  // A failed save does not fail the command: the account is printed and the trouble is a warning.
  // rfind with position 0 checks that stderr starts with the given text.
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("mara"), std::string::npos) << result.out;
  EXPECT_EQ(result.err.rfind("Warning: the renewed sign-in could not be saved (save sign-in: ", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find("); the next run will need `plovrin auth login`.\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("acc-2"), std::string::npos) << "no token in the warning";
}

TEST_F(AuthCommand, ARefreshTokenUsedUpByAnotherRunTakesThePairItKept) {
  keep(signedIn());
  // The other run renewed first: the file holds its pair, and the old refresh token is spent.
  service.on("POST", "/oauth/token", [this](const RecordedRequest&) {
    // Saving the other pair just before refusing "ref" makes the copy this run loaded out of date.
    // The run must go from the refusal back to the file, find "acc-other" there and repeat its
    // request with it.
    keep(Config{service.url(), "acc-other", "ref-other", "mara"});
    return FakeService::json(400,
                             R"({"error": "invalid_grant", "error_description": "Token already used."})");
  });
  service.on("GET", "/v1/me", [](const RecordedRequest& request) {
    if (request.header("Authorization") == "Bearer acc-other") return FakeService::json(200, kAccount);
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  });
  auto result = run({"token"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "acc-other\n");
  // The other run's refresh token must survive; writing "ref" back would leave a spent one in the
  // file.
  EXPECT_EQ(configJSON()["refreshToken"], "ref-other");
}

TEST_F(AuthCommand, TemporaryFilesAKilledRunLeftAreRemovedOnTheNextWrite) {
  keep(signedIn());
  const std::string stale = configPath() + ".tmp-0badc0de";
  const std::string live = configPath() + ".tmp-12345678";
  std::ofstream(stale) << R"({"token": "leaked"})";
  std::ofstream(live) << "another run is writing this";
  // Age is what tells the two leftovers apart, since their names follow the same pattern. The
  // fresh one may belong to a process still writing, so it has to stay.
  std::filesystem::last_write_time(stale,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  service.on("DELETE", "/v1/session", FakeService::empty(204));
  // Logout rewrites the config file, and that write is what clears the old leftover.
  auto result = run({"logout"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(stale)) << "a token survived the sign-out";
  EXPECT_TRUE(std::filesystem::exists(live)) << "a live writer's file was taken";
}

TEST_F(AuthCommand, AnUnreadableConfigSaysWhereItIsAndHowToStartOver) {
  std::ofstream(configPath()) << "{ not json";
  auto result = run({"status"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err.rfind("Error: read config: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(". To start over, remove " + configPath() + " and run `plovrin auth login`.\n"),
            std::string::npos)
      << result.err;
}

TEST_F(AuthCommand, StatelessLogoutRevokesTheTokenOnly) {
  service.on("DELETE", "/v1/session", FakeService::empty(204));
  auto result = run({"logout"}, stateless("given-token"));
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Signed out: the token is revoked.\n");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer given-token");
  EXPECT_FALSE(std::filesystem::exists(configPath()));

  keep(signedIn());
  const std::string before = configText();
  // Here a refusal counts, unlike with a kept sign-in: ending the given token is the whole job.
  // The kept sign-in belongs to another token, so the file must not change.
  service.on("DELETE", "/v1/session", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  auto refused = run({"logout", "--token", "stale", "--host", service.url()});
  EXPECT_EQ(refused.code, 4);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(configText(), before);
}

TEST_F(AuthCommand, LogoutForgetsTheKeptSignInWhateverTheServerSays) {
  const std::string keptHost = nlohmann::ordered_json{{"host", service.url()}}.dump(2) + "\n";
  struct Case {
    const char* name;
    FakeReply reply;
  } cases[] = {
      {"ended on the server", FakeService::empty(204)},
      {"the server fails", FakeService::json(500, R"({"message": "Server Error"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The logout of the previous case removed the tokens, so each case signs in again to have
    // "acc" to send.
    keep(signedIn());
    service.clearRequests();
    service.on("DELETE", "/v1/session", c.reply);
    auto result = run({"logout"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Signed out.\n");
    // One request even after a 500: the DELETE is not repeated, and its failure changes neither
    // the exit code nor the output.
    EXPECT_EQ(service.count("DELETE", "/v1/session"), 1u);
    EXPECT_EQ(service.last().header("Authorization"), "Bearer acc");
    EXPECT_EQ(configJSON(), nlohmann::ordered_json::parse(keptHost));
  }
}

TEST_F(AuthCommand, LogoutOnAnotherHostOrSignedOutStillClearsTheFile) {
  // "acc" belongs to kept.example, while --host names the fake service. A token must not go to a
  // host it was not issued for, so no request is made, yet the file is still cut down to its host.
  keep({"https://kept.example", "acc", "ref", "mara"});
  auto elsewhere = run({"logout", "--host", service.url()});
  EXPECT_EQ(elsewhere.code, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.out, "Signed out.\n");
  EXPECT_EQ(service.count(), 0u);
  EXPECT_EQ(configJSON(), nlohmann::ordered_json::parse(R"({"host": "https://kept.example"})"));

  // With no token left, logout succeeds again and leaves the same content, so it can be repeated.
  auto again = run({"logout"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "Signed out.\n");
  EXPECT_EQ(configJSON(), nlohmann::ordered_json::parse(R"({"host": "https://kept.example"})"));
}

}  // namespace
}  // namespace plovrin
