// The steam group against a fake service: the linked account, the games table with its hours,
// importing games named on the command line or piped in, the switched-off message of a service
// without Steam import, and the mistakes caught before anything is sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Three games: one imported before, one played for a quarter of an hour.
constexpr const char* kSteamLibraryReply = R"({"data": {"problem": null, "games": [
    {"appId": 620, "name": "Portal 2", "hours": 12.5, "playedRecently": false, "imported": true},
    {"appId": 1145360, "name": "Hades", "hours": 3, "playedRecently": true, "imported": false},
    {"appId": 367520, "name": "Hollow Knight", "hours": 0.25, "playedRecently": false, "imported": false}],
  "destinations": [{"id": "games-g3g3g3", "name": "Games"}]}})";

// Where imported games went: a new game list.
constexpr const char* kSteamImportReply =
    R"({"data": {"queued": true, "category": {"id": "steam-games-q1w2e3", "name": "Steam games"},
                 "message": "2 games are on their way."}})";

// Adds nothing to CommandTest but a suite name, so the tests below work through what the base
// brings, such as the fake service.
class SteamCommand : public CommandTest {};

// steamId alone decides whether an account counts as linked: a null id, an empty id beside a
// filled profileUrl, and a null data all print the same advice. In a linked account a blank
// profileUrl becomes "-" and an empty syncedAt becomes "never".
TEST_F(SteamCommand, StatusSaysWhatIsLinked) {
  struct Case {
    std::string data;
    std::string out;
  };
  const std::vector<Case> cases = {
      {R"({"steamId": "76561198000000000", "profileUrl": "https://steamcommunity.com/id/mara/",
           "syncedAt": "2026-12-01T10:00:00Z"})",
       "Linked to 76561198000000000 (https://steamcommunity.com/id/mara/). Hours last refreshed: "
       "2026-12-01T10:00:00Z.\n"},
      {R"({"steamId": "76561198000000000", "profileUrl": " ", "syncedAt": ""})",
       "Linked to 76561198000000000 (-). Hours last refreshed: never.\n"},
      {R"({"steamId": null})", "No Steam account is linked. plovrin steam link <profile> links one.\n"},
      {R"({"steamId": "", "profileUrl": "https://steamcommunity.com/id/mara/"})",
       "No Steam account is linked. plovrin steam link <profile> links one.\n"},
      {"null", "No Steam account is linked. plovrin steam link <profile> links one.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // Registering the route again replaces the reply of the round before, so the cases can share
    // one service.
    service.on("GET", "/v1/steam", FakeService::json(200, R"({"data": )" + c.data + "}"));
    auto result = run({"steam", "status"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  // The service still gives the last case's reply, where data is null. JSON output must then print
  // the record with its three keys set to null, not a bare null, so that scripts find the same
  // keys in either state.
  auto json = run({"--json", "steam", "status"});
  EXPECT_EQ(json.out, "{\n  \"steamId\": null,\n  \"profileUrl\": null,\n  \"syncedAt\": null\n}\n");
}

TEST_F(SteamCommand, LinkSendsTheProfileAsGiven) {
  // The two POSTs take these replies in order. The first has no message, so the command builds its
  // sentence from steamId; the second brings a message, which is passed on.
  service.onSequence(
      "POST", "/v1/steam",
      {FakeService::json(200, R"({"data": {"steamId": "76561198000000000"}})"),
       FakeService::json(200, R"({"message": "Linked to mara.", "data": {"steamId": "7656"}})")});
  auto plain = run({"steam", "link", " https://steamcommunity.com/id/mara/ "});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Steam account linked: 76561198000000000.\n");
  // The blanks around the URL must still be there: the command leaves it to the service to make
  // sense of a profile.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"profile": " https://steamcommunity.com/id/mara/ "})"));

  auto json = run({"--json", "steam", "link", "mara"});
  // With --json the sentence and the account stand side by side, the account under "steam".
  auto printed = nlohmann::ordered_json::parse(json.out);
  EXPECT_EQ(printed["message"], "Linked to mara.");
  EXPECT_EQ(printed["steam"]["steamId"], "7656");
}

TEST_F(SteamCommand, UnlinkAndSyncSayWhatHappened) {
  // A 204 has no body and so no message, which makes the command fall back on its own sentence.
  service.on("DELETE", "/v1/steam", FakeService::empty(204));
  service.on("POST", "/v1/steam/sync",
             FakeService::json(200, R"({"message": "Hours of 3 games refreshed."})"));
  EXPECT_EQ(run({"steam", "unlink"}).out, "Steam account unlinked.\n");
  EXPECT_EQ(run({"steam", "sync"}).out, "Hours of 3 games refreshed.\n");
  // The same route now answers without a message, so the second sync prints the built-in sentence
  // and not the service's count.
  service.on("POST", "/v1/steam/sync", FakeService::empty(204));
  EXPECT_EQ(run({"steam", "sync"}).out, "Hours refreshed.\n");
}

TEST_F(SteamCommand, GamesShowTheirHoursAndWhatIsNew) {
  service.on("GET", "/v1/steam/library", FakeService::json(200, kSteamLibraryReply));
  auto all = run({"steam", "games"});
  EXPECT_EQ(all.code, 0) << all.err;
  // Column widths follow the widest cell: 1145360 has 7 characters, so GAME starts after 7 and two
  // blanks. Hours drop needless decimals: 3 stays "3" and 0.25 keeps both digits.
  EXPECT_EQ(all.out,
            "APP ID   GAME           HOURS  IMPORTED\n"
            "620      Portal 2       12.5   yes\n"
            "1145360  Hades          3      no\n"
            "367520   Hollow Knight  0.25   no\n");
  EXPECT_EQ(all.err, "");

  // --new drops 620, which is marked imported, and keeps the rest in the service's order. With -q
  // the ids come one to a line, the form that `import -` reads from stdin.
  EXPECT_EQ(run({"steam", "games", "--new", "-q"}).out, "1145360\n367520\n");
  auto json = nlohmann::json::parse(run({"--json", "steam", "games", "--new"}).out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["name"], "Hades");
}

TEST_F(SteamCommand, ALibraryThatCannotBeReadSaysWhy) {
  // The service reports an unreadable library with status 200 and a problem code, so the command
  // has to look at problem itself and fail. The code's underscores turn into blanks:
  // profile_is_private is shown as "profile is private".
  service.on("GET", "/v1/steam/library",
             FakeService::json(200, R"({"data": {"problem": "profile_is_private", "games": []}})"));
  auto result = run({"steam", "games"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: the Steam library cannot be read: profile is private\n");
}

TEST_F(SteamCommand, NewGamesPipedInGoToANewListAndItsIDComesOut) {
  service.on("POST", "/v1/steam/imports", FakeService::json(202, kSteamImportReply));
  // "-" takes the ids from stdin. With -q the category's id is printed instead of the message,
  // ready for another command.
  auto piped = run({"steam", "import", "-", "--to", "new", "-q"}, "1145360\n367520\n");
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, "steam-games-q1w2e3\n");
  // The ids come in as text and must go out as JSON numbers, while "new" is sent as the
  // destination unchanged.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"appids": [1145360, 367520], "destination": "new"})"));

  // One id is sent here, yet the output speaks of 2 games: the sentence is the service's own and
  // is not counted by the command.
  auto plain = run({"steam", "import", "620", "--to", "new"});
  EXPECT_EQ(plain.out, "2 games are on their way.\n");
  auto json = nlohmann::ordered_json::parse(run({"--json", "steam", "import", "620", "--to", "new"}).out);
  EXPECT_EQ(json["message"], "2 games are on their way.");
  EXPECT_EQ(json["import"]["category"]["id"], "steam-games-q1w2e3");
}

TEST_F(SteamCommand, ImportIntoACategoryNamedByName) {
  // --to Games is a name, so the command needs this list to turn it into games-g3g3g3 before it
  // posts the import.
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "games-g3g3g3", "name": "Games"}]})"));
  service.on("POST", "/v1/steam/imports",
             FakeService::json(202, R"({"data": {"queued": false, "category": {"id": "games-g3g3g3",
                 "name": "Games"}, "message": ""}})"));
  auto result = run({"steam", "import", "620", "1145360", "--to", "Games"});
  EXPECT_EQ(result.code, 0) << result.err;
  // An empty message counts as none, so the built-in word is printed.
  EXPECT_EQ(result.out, "Imported.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"appids": [620, 1145360], "destination": "games-g3g3g3"})"));
}

TEST_F(SteamCommand, MistakesAreCaughtBeforeTheSignInCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;
  };
  // One bad id refuses the whole call, as with "620" followed by "-5" on stdin. A sign is refused
  // even where the number would be fine, as in "+620". Twenty nines exceed 64 bits and must be
  // reported, not wrapped into some other id. A line of blanks yields no id, which is a different
  // mistake from a missing argument.
  const std::vector<Case> cases = {
      {{"import", "620"}, "", "give where they go with --to: a category, or new"},
      {{"import", "620", "abc", "--to", "games"}, "", "a Steam app id is a number, got \"abc\""},
      {{"import", "-", "--to", "new"}, "620\n-5\n", "a Steam app id is a number, got \"-5\""},
      {{"import", "+620", "--to", "new"}, "", "a Steam app id is a number, got \"+620\""},
      {{"import", "99999999999999999999", "--to", "new"},
       "",
       "a Steam app id is a number, got \"99999999999999999999\""},
      {{"import", "-", "--to", "new"}, " \n", "give at least one Steam app id"},
      {{"import", "--to", "new"}, "", "requires at least 1 arg(s), only received 0"},
      {{"link"}, "", "accepts 1 arg(s), received 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"steam"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Running signed out proves the order of the checks: exit code 2 with the usage hint can come
    // back only if the arguments are judged before the sign-in.
    auto result = signedOut(args, RunOptions{.stdinText = c.stdinText});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // A well-formed call gets past the argument checks and stops at the sign-in with code 4, before
  // the name Games is looked up.
  EXPECT_EQ(signedOut({"steam", "import", "620", "--to", "Games"}).code, 4);
  // Covers every run of this test: not one request may have left.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(SteamCommand, AServiceWithoutSteamSaysItIsSwitchedOff) {
  // One rule answers any method on any path under /v1/steam, so the commands below meet the same
  // 404 whichever endpoint they use.
  service.onPrefix("*", "/v1/steam", FakeService::json(404, R"({"message": "Not Found"})"));
  // The words include the arguments a command requires; without them it would stop with a usage
  // error and never reach the service.
  const std::vector<std::vector<std::string>> commands = {
      {"status"}, {"link", "mara"}, {"unlink"}, {"games"}, {"import", "620", "--to", "new"}, {"sync"},
  };
  for (const auto& words : commands) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> args = {"steam"};
    args.insert(args.end(), words.begin(), words.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 5);
    // A 404 does not tell a switched-off feature from a wrong name, so the message names both.
    EXPECT_EQ(
        result.err,
        "Error: not found: Steam import is switched off on this server, or what was named does not exist\n");
  }
}

}  // namespace
}  // namespace plovrin
