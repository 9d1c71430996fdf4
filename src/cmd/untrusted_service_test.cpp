// What a hostile or broken service can make the program do: text that would drive the terminal,
// a message that echoes a token back, pages that never end; and what a failing stdout means.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Feeds the commands replies with control characters, an echoed token or endless paging, and
// checks what reaches stdout and stderr. Text meant for people must show controls in a visible
// form, while JSON and piped raw replies keep the data exact. The paging tests also count
// requests, to show where following stops. The last test turns to the other end and makes stdout
// itself fail.
const std::string kToken = "SECRET-ACCESS-7f3a91";

struct UntrustedService : CommandTest {
  // Sets a known token, so a test can put the very same string into a reply.
  UntrustedService() { token = kToken; }
};

// A category whose name and id carry a window title change, a screen clear, a clipboard write,
// a C1 control and a right-to-left override.
const char* const kHostileCategories = R"({"data": [{"id": "films-k7qm2x\u001b]0;pwned\u0007",
    "name": "Films\u001b[2J\u001b]52;c;cm0gLXJm\u0007\u009b31m \u202eevil", "scaleMin": 1, "scaleMax": 10,
    "topicsCount": 1, "visibility": "private"}],
    "pagination": {"currentPage": 1, "lastPage": 2, "total": 2}})";

TEST_F(UntrustedService, ControlCharactersFromTheServiceAreShownNotObeyed) {
  service.on("GET", "/v1/categories", FakeService::json(200, kHostileCategories));
  // The table and the bare ids are separate forms of output, so each is checked for raw controls.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"categories", "list"},
                                               std::vector<std::string>{"categories", "list", "-q"}}) {
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find('\x07'), std::string::npos) << result.out;
    // These are the UTF-8 bytes of U+009B; the next check looks for those of U+202E.
    EXPECT_EQ(result.out.find("\xc2\x9b"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\xe2\x80\xae"), std::string::npos) << result.out;
    // Controls appear in caret form, the code plus 0x40: 0x1b becomes ^[ and 0x07 becomes ^G.
    EXPECT_NE(result.out.find("films-k7qm2x^[]0;pwned^G"), std::string::npos) << result.out;
  }
  auto plain = run({"categories", "list"});
  // U+009B is shown as ^[[, the two-character form of the same control, and the override as its
  // code point.
  EXPECT_NE(plain.out.find("Films^[[2J^[]52;c;cm0gLXJm^G^[[31m <U+202E>evil"), std::string::npos)
      << plain.out;

  // --json stays exact: the JSON form escapes the controls itself and keeps the rest as sent.
  auto json = run({"--json", "categories", "list"});
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find(R"(films-k7qm2x\u001b]0;pwned\u0007)"), std::string::npos) << json.out;
  // The literal is split because a hex escape takes every hex digit that follows: "31" and the "e"
  // of "evil" would otherwise become part of it.
  EXPECT_NE(json.out.find("\xc2\x9b"
                          "31m \xe2\x80\xae"
                          "evil"),
            std::string::npos)
      << json.out;
}

TEST_F(UntrustedService, ErrorMessagesAreShownNotObeyed) {
  service.on("GET", "/v1/categories", FakeService::json(422, R"({"message": "Bad\u001b]0;title\u0007 request",
                                        "errors": {"name\u001b[2J": ["taken\r\u001b[1A"]}})"));
  auto result = run({"categories", "list"});
  EXPECT_EQ(result.code, 1);
  // The field name is cleaned like the message and the detail. The line break between them is the
  // program's own, while the carriage return from the service shows as ^M.
  EXPECT_EQ(result.err, "Error: Bad^[]0;title^G request\nname^[[2J: taken^M^[[1A\n");
}

TEST_F(UntrustedService, AnAPIReplyThatIsNotJSONIsShownSafelyOnATerminalAndExactlyElsewhere) {
  // Declared as JSON but not parseable as such, so the body is passed on as text.
  service.on("GET", "/v1/page", FakeService::text(200, "<p>\x1b]52;c;eA==\x07</p>", "application/json"));
  auto terminal = run({"api", "page"}, {.stdoutIsTerminal = true});
  EXPECT_EQ(terminal.code, 0) << terminal.err;
  EXPECT_EQ(terminal.out, "<p>^[]52;c;eA==^G</p>");
  // Not a terminal here, so the bytes must come through unchanged.
  auto piped = run({"api", "page"});
  EXPECT_EQ(piped.out, "<p>\x1b]52;c;eA==\x07</p>");
}

TEST_F(UntrustedService, ATokenEchoedInAnErrorIsRedacted) {
  service.on("GET", "/v1/categories",
             FakeService::json(400, R"({"message": "token )" + kToken + R"( is not valid here"})"));
  auto result = run({"categories", "list"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: token [redacted] is not valid here\n");
}

TEST_F(UntrustedService, FollowingPagesStopsWhenTheServiceDoesNotAdvance) {
  // Every page claims to be the first of a billion.
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}],
      "pagination": {"currentPage": 1, "lastPage": 1000000000, "total": 1000000000}})"));
  auto result = run({"categories", "list", "--all"});
  EXPECT_EQ(result.code, 1);
  // The page number in the reply is compared with the one asked for; trusting lastPage alone would
  // mean up to a billion requests.
  EXPECT_EQ(result.err,
            "Error: the service sent page 1 when page 2 was asked for; stopped following pages\n");
  EXPECT_EQ(service.count("GET", "/v1/categories"), 2u);
}

TEST_F(UntrustedService, FollowingCursorsStopsAtACycle) {
  // c1 -> c2 -> c1 -> ...: never the same cursor twice in a row, but a loop all the same.
  service.on("GET", "/v1/categories/films-k7qm2x/topics/past-lives-a8b2c9/notes",
             [](const RecordedRequest& request) {
               // The first request has no cursor and so gets "c1"; after that the two alternate.
               std::string next = request.queryValue("cursor") == "c1" ? "c2" : "c1";
               return FakeService::json(
                   200, R"({"data": [{"type": "note", "id": "n1", "kind": "note", "body": "x"}],
                                      "meta": {"nextCursor": ")" +
                            next + R"("}})");
             });
  auto result = run({"notes", "list", "films-k7qm2x", "past-lives-a8b2c9", "--all"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: the service sent cursor \"c1\" a second time; stopped following pages\n");
  // No cursor gives c1, c1 gives c2, and c2 gives c1 again, which is caught before a fourth
  // request.
  EXPECT_EQ(service.count(), 3u);
}

TEST_F(UntrustedService, AFailedWriteToStdoutFailsTheRun) {
  // These replies let the commands succeed up to the point of printing, so the failed write is the
  // only cause of exit code 1.
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"username": "mara"}})"));
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("GET", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": {"id": "films-k7qm2x", "name": "Films", "scaleMin": 1,
                                                  "scaleMax": 10}})"));
  // Covers plain text, JSON and tables, with and without a request, since each must report the
  // failed write.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"version"}, std::vector<std::string>{"auth", "status"},
        std::vector<std::string>{"auth", "token"}, std::vector<std::string>{"--json", "version"},
        std::vector<std::string>{"categories", "list"},
        std::vector<std::string>{"categories", "view", "films-k7qm2x"}}) {
    auto result = run(args, {.stdoutIsFull = true});
    EXPECT_EQ(result.code, 1) << args.back();
    EXPECT_EQ(result.err, "Error: write stdout: No space left on device\n") << args.back();
  }
}

}  // namespace
}  // namespace plovrin
