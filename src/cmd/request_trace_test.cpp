// PLOVRIN_DEBUG: the request trace on stderr, through whole runs of the program. What matters most
// is what it must never show: the secrets of a sign-in and of a renewal.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include "config/config.h"
#include "support/command_test.h"

namespace plovrin {
namespace request_trace_test {

using std::chrono::milliseconds;

// Long enough to be remembered as secrets wherever they show again.
const char* const kDeviceCode = "device-code-5f3a9c1e7b";
// The first pair is what the sign-in is granted, the second what the renewal is granted. All the
// values differ, so a failed check names the one that leaked.
const char* const kFirstAccess = "access-one-9d8c7b6a5f";
const char* const kFirstRefresh = "refresh-one-1a2b3c4d5e";
const char* const kSecondAccess = "access-two-0f1e2d3c4b";
const char* const kSecondRefresh = "refresh-two-6a7b8c9d0e";
const char* const kAccount =
    R"({"data": {"name": "Mara Voss", "username": "mara", "email": "mara@example.com"}})";

// getline drops the line ends, and a final newline adds no empty last element, so back() is the
// last line printed. An empty text gives an empty list.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// rfind with position 0 is a prefix test: a line that has "api:" further in is left out, and so
// are the command's own messages.
std::vector<std::string> traceLines(const std::string& err) {
  std::vector<std::string> lines;
  for (auto& line : linesOf(err)) {
    if (line.rfind("api:", 0) == 0) lines.push_back(line);
  }
  return lines;
}

const std::regex kExchangeLine(
    R"(api: (GET|POST) http://127\.0\.0\.1:[0-9]+/\S+ -> [0-9]{3}, [0-9]+\.[0-9] ms, [0-9]+ bytes sent, )"
    R"([0-9]+ bytes received, (new|reused) connection)");
// Three spaces after "api:" set a detail line apart from an exchange line, which has one, so no
// line can match both patterns.
const std::regex kDetailLine(R"(api:   (request headers|request body|reply body): .*)");

class RequestTrace : public CommandTest {
 protected:
  // The debug words reach only the run they are given to, as part of its environment. The setup
  // hook is empty unless a test has to change the App.
  RunOptions traced(std::string debug, std::function<void(App&)> setup = {}) {
    return {.env = {{"PLOVRIN_DEBUG", std::move(debug)}}, .setup = std::move(setup)};
  }
};

// Two runs share one kept configuration: the first signs in, the second finds its token refused
// and renews it. Both traces are then searched for the secrets of both runs.
TEST_F(RequestTrace, ASignInAndARenewalShowEveryExchangeAndNoSecret) {
  service.on("POST", "/oauth/device/code",
             FakeService::json(200, R"({"device_code": ")" + std::string(kDeviceCode) +
                                        R"(", "user_code": "wdjb7x2k",
                 "verification_uri": "https://plovrin.example/device", "interval": 1})"));
  // The replies are handed out in this order: the first poll of the sign-in is told to go on
  // waiting, the second gets the first pair of tokens, and the renewal of the second run gets the
  // second pair.
  service.onSequence("POST", "/oauth/token",
                     {FakeService::json(400, R"({"error": "authorization_pending"})"),
                      FakeService::json(200, R"({"access_token": ")" + std::string(kFirstAccess) +
                                                 R"(", "refresh_token": ")" + kFirstRefresh +
                                                 R"(", "token_type": "Bearer"})"),
                      FakeService::json(200, R"({"access_token": ")" + std::string(kSecondAccess) +
                                                 R"(", "refresh_token": ")" + kSecondRefresh + R"("})")});
  // The sign-in's token expires before the second run, which renews it.
  std::atomic<bool> expired = false;
  // The second token is accepted at any time, the first only until `expired` is set. A request
  // with another token or none gets the 401 that makes the second run renew.
  service.on("GET", "/v1/me", [&expired](const RecordedRequest& request) {
    const std::string used = request.header("Authorization");
    if (used == std::string("Bearer ") + kSecondAccess ||
        (!expired && used == std::string("Bearer ") + kFirstAccess)) {
      return FakeService::json(200, kAccount);
    }
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  });

  auto login =
      runKept({"auth", "login", "--no-browser", "--host", service.url()}, traced("api,body", [](App& app) {
                // The device reply asks for an interval of one second between polls; this hook
                // returns at once so the test does not sleep.
                app.Wait = [](const Context&, milliseconds) -> Status { return ok(); };
              }));
  ASSERT_EQ(login.code, 0) << login.err;
  // The service goes on counting across both runs, so the sign-in's share is noted here and the
  // renewal's is the difference later.
  const size_t signInRequests = service.count();
  expired = true;
  auto renewal = runKept({"api", "me"}, traced("api,body"));
  ASSERT_EQ(renewal.code, 0) << renewal.err;
  // One pending poll, one grant and one renewal make three.
  EXPECT_EQ(service.count("POST", "/oauth/token"), 3u);

  for (const auto& [run, requests] :
       {std::pair{login, signInRequests}, std::pair{renewal, service.count() - signInRequests}}) {
    SCOPED_TRACE(run.err);
    // Each run is searched for all five values, not just those it handled itself.
    for (const char* secret : {kDeviceCode, kFirstAccess, kFirstRefresh, kSecondAccess, kSecondRefresh}) {
      EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
    }
    // The exchange lines are counted against the requests the service saw, so a request missing
    // from the trace fails the test just as a leaked secret does. A trace line that is not an
    // exchange must be a detail line.
    size_t exchanges = 0;
    for (const auto& line : traceLines(run.err)) {
      if (std::regex_match(line, kExchangeLine)) {
        ++exchanges;
      } else {
        EXPECT_TRUE(std::regex_match(line, kDetailLine)) << line;
      }
    }
    EXPECT_EQ(exchanges, requests);
  }
  // The sign-in's own lines are still there, and each secret shows as redacted where it travelled.
  EXPECT_NE(login.err.find("Approve this code in your browser"), std::string::npos);
  // The device code travels twice in different forms: as a JSON field in the service's reply, then
  // as a form field in the poll. Both must be redacted.
  EXPECT_NE(login.err.find(R"("device_code":"[redacted]")"), std::string::npos);
  EXPECT_NE(login.err.find("device_code=[redacted]"), std::string::npos);
  EXPECT_NE(login.err.find(R"("access_token":"[redacted]")"), std::string::npos);
  // The user code is meant to be read and typed by the person, so it stays visible.
  EXPECT_NE(login.err.find(R"("user_code":"wdjb7x2k")"), std::string::npos);
  EXPECT_NE(login.err.find("Authorization: [redacted]"), std::string::npos);
  EXPECT_NE(renewal.err.find("refresh_token=[redacted]"), std::string::npos);
  EXPECT_NE(renewal.err.find("-> 401, "), std::string::npos);
  // A run opens one connection with its first request, and the requests after it go over it.
  std::vector<std::string> renewalLines;
  for (auto& line : traceLines(renewal.err)) {
    if (std::regex_match(line, kExchangeLine)) renewalLines.push_back(line);
  }
  // The three are the refused GET, the POST that renews, and the GET sent again with the new
  // token.
  ASSERT_EQ(renewalLines.size(), 3u);
  EXPECT_NE(renewalLines.front().find(", new connection"), std::string::npos) << renewalLines.front();
  EXPECT_NE(renewalLines.back().find(", reused connection"), std::string::npos) << renewalLines.back();
}

// A token endpoint that names its JSON as text or a web page still hands out tokens: the trace reads
// any body that parses as JSON as JSON, whatever its declared type.
TEST_F(RequestTrace, TokensInAReplyOfAnyDeclaredTypeAreRedacted) {
  const std::vector<std::string> types = {"text/plain", "text/html; charset=utf-8"};
  std::vector<FakeReply> grants;
  for (size_t i = 0; i < types.size(); ++i) {
    // The index makes each grant's tokens unique, "access-two-0f1e2d3c4b-0" and then "-1", so each
    // round below searches for the pair it was itself given.
    grants.push_back(FakeReply{200,
                               fmt::format(R"({{"access_token": "{}-{}", "refresh_token": "{}-{}"}})",
                                           kSecondAccess, i, kSecondRefresh, i),
                               types[i]});
  }
  service.onSequence("POST", "/oauth/token", grants);
  // The refusal echoes the kept refresh token before the run has sent it anywhere.
  service.on("GET", "/v1/me", [](const RecordedRequest& request) {
    // A prefix test, because the granted token carries the index of its round after kSecondAccess.
    if (request.header("Authorization").starts_with(std::string("Bearer ") + kSecondAccess)) {
      return FakeService::json(200, kAccount);
    }
    // Here the refresh token stands in the middle of a message, under a key that does not mark it
    // as secret, so it can be redacted only by recognising its value.
    return FakeService::json(401, fmt::format(R"({{"message": "Unauthenticated; try {}"}})", kFirstRefresh));
  });
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(types[i]);
    // A kept sign-in whose token has expired, renewed by the run.
    std::ofstream(configPath()) << fmt::format(
        R"({{"host": "{}", "token": "{}", "refreshToken": "{}", "username": "mara"}})", service.url(),
        kFirstAccess, kFirstRefresh);
    // The file has to be written anew in each round, since a renewal replaces the tokens in it.
    // The temporary stream above closes at the end of its statement, so the file is complete
    // before this run starts.
    auto run = runKept({"api", "me"}, traced("api,body"));
    ASSERT_EQ(run.code, 0) << run.err;
    for (std::string secret :
         {std::string(kFirstAccess), std::string(kFirstRefresh), fmt::format("{}-{}", kSecondAccess, i),
          fmt::format("{}-{}", kSecondRefresh, i)}) {
      EXPECT_EQ(run.err.find(secret), std::string::npos) << secret << " in\n" << run.err;
    }
    EXPECT_NE(run.err.find(R"("access_token":"[redacted]")"), std::string::npos) << run.err;
  }
}

TEST_F(RequestTrace, SecretsTheCommandSendsAreRedactedWhereverTheyGo) {
  // The "*" lets one reply answer the GET, POST and PATCH of the cases below.
  service.on("*", "/v1/things", FakeService::json(200, R"({"data": []})"));
  // Without -X the -f fields travel in the query, with POST or PATCH in a JSON body, and both
  // places are covered. "Client_Secret" shows that the case of a name does not matter, while page,
  // user_code and name must stay readable.
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // a piece of the trace
    std::string secret;
  } cases[] = {
      {{"things", "-f", "access_token=query-secret-1", "-f", "page=2"},
       "/v1/things?access_token=[redacted]&page=2 -> 200",
       "query-secret-1"},
      {{"things", "-f", "Client_Secret=query-secret-2", "-f", "user_code=wdjb7x2k"},
       "/v1/things?Client_Secret=[redacted]&user_code=wdjb7x2k -> 200",
       "query-secret-2"},
      {{"things", "-X", "POST", "-f", "client_secret=body-secret-3", "-f", "name=Films"},
       R"(request body: {"client_secret":"[redacted]","name":"Films"})",
       "body-secret-3"},
      {{"things", "-X", "PATCH", "-f", "invite_token=body-secret-4"},
       R"(request body: {"invite_token":"[redacted]"})",
       "body-secret-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto args = c.args;
    args.insert(args.begin(), "api");
    auto result = run(args, traced("api,body"));
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(c.secret), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Authorization: [redacted]"), std::string::npos);
    // Even the scheme word must be gone: the whole header value is replaced, not just the token
    // after it.
    EXPECT_EQ(result.err.find("Bearer"), std::string::npos);
  }
}

// The words are split at commas and the space in "tui, api" does no harm. "body" adds detail lines
// to "api" but turns on nothing by itself.
TEST_F(RequestTrace, OnlyTheWordsItKnowsTurnItOn) {
  service.on("GET", "/v1/me", FakeService::json(200, kAccount));
  struct Case {
    const char* debug;
    size_t exchangeLines;
    size_t detailLines;
  } cases[] = {
      {"", 0, 0},         {"verbose,http", 0, 0}, {"body", 0, 0}, {"api", 1, 0},
      {"tui, api", 1, 0}, {"api,body", 1, 2},  // headers and the reply body; a GET sends none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    auto result = run({"api", "me"}, traced(c.debug));
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("\"username\": \"mara\""), std::string::npos);
    size_t exchanges = 0;
    size_t details = 0;
    for (const auto& line : linesOf(result.err)) {
      if (std::regex_match(line, kExchangeLine)) {
        ++exchanges;
      } else if (std::regex_match(line, kDetailLine)) {
        ++details;
      } else {
        // With the trace off, stderr must therefore be empty, as any line that fits neither
        // pattern fails here.
        ADD_FAILURE() << "not a trace line: " << line;
      }
    }
    EXPECT_EQ(exchanges, c.exchangeLines);
    EXPECT_EQ(details, c.detailLines);
  }
}

// Each body here could break the one-line form of the trace or flood it: control characters in
// JSON, a very long list, plain text with line breaks, and binary data.
TEST_F(RequestTrace, HostileBodiesStayOnTheirLineAndAreCut) {
  std::string huge = R"({"names": [)";
  // The finished body is 26012 bytes: 11 for the opening, 2000 names of 12 with their quotes, 1999
  // commas and 2 to close.
  for (int i = 0; i < 2000; ++i) huge += std::string(i ? "," : "") + R"("Past Lives")";
  huge += "]}";
  service.on("GET", "/v1/me", FakeService::json(200, R"({"name": "a\nb\u001b]0;owned\u0007"})"));
  service.on("GET", "/v1/huge", FakeService::json(200, huge));
  service.on("GET", "/v1/page", FakeService::text(200, "line one\r\nline two\x1b[2J", "text/plain"));
  // The length is given so that the string holds exactly the six bytes the last check counts.
  service.on("GET", "/v1/picture", FakeService::text(200, std::string("\x89PNG\r\n", 6), "image/png"));

  auto result = run({"api", "me"}, traced("api,body"));
  EXPECT_NE(result.err.find(R"(api:   reply body: {"name":"a\nb\u001b]0;owned\u0007"})"), std::string::npos)
      << result.err;

  auto cut = run({"api", "huge"}, traced("api,body"));
  // The reply body is the last thing traced, so the last line of stderr is the one that was cut.
  auto replyLine = linesOf(cut.err).back();
  EXPECT_LT(replyLine.size(), 4200u);
  // The note tells the size as received, 26012, and not that of the compact form, which would be
  // one byte shorter.
  EXPECT_NE(replyLine.find(fmt::format("... ({} bytes in all)", huge.size())), std::string::npos)
      << replyLine;

  auto text = run({"api", "page"}, traced("api,body"));
  // Text that is not JSON gets its control bytes escaped as well. The real newline at the end of
  // the expected string shows that the body stayed on one line.
  EXPECT_NE(text.err.find("api:   reply body: line one\\r\\nline two\\x1b[2J\n"), std::string::npos)
      << text.err;

  auto picture = run({"api", "picture"}, traced("api,body"));
  // An image is told by size and type alone, with none of its bytes.
  EXPECT_NE(picture.err.find("api:   reply body: (6 bytes of image/png)\n"), std::string::npos)
      << picture.err;
}

// The run goes to a local port where no server is expected to listen, so there is no status to
// show. The trace line then gives the time taken and the reason.
TEST_F(RequestTrace, AFailedExchangeIsToldWithItsReason) {
  auto result = runPlovrin(
      {"api", "me"},
      {.env = {{"PLOVRIN_TOKEN", "t"}, {"PLOVRIN_HOST", "http://127.0.0.1:9"}, {"PLOVRIN_DEBUG", "api"}}});
  EXPECT_EQ(result.code, 1);
  auto lines = linesOf(result.err);
  // One trace line comes first, then the command's own error; "api" without "body" adds no detail
  // lines.
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(api: GET http://127\.0\.0\.1:9/v1/me -> failed after )"
                                                    R"([0-9]+\.[0-9] ms: .+)")))
      << lines[0];
  EXPECT_EQ(lines[1].rfind("Error: Get \"http://127.0.0.1:9/v1/me\": ", 0), 0u) << lines[1];
}

}  // namespace request_trace_test
}  // namespace plovrin
