// Steam over HTTP: linking by id, address or custom name, the demo library and what of it was
// brought in, importing games into a category (the same game once), and hours refreshed.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Each test gets its own fixture object from gtest, and so its own signed-in sandbox; accounts
// linked and games imported in one test are not there in the next.
class Steam : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }

  // Keyed by appId, so a game listed twice would take one place: a size of 8 means eight different
  // ids. Looking up an id that is not in the map with [] adds a null entry instead of failing.
  std::map<int64_t, JSON> gamesByID() {
    Answer library = sandbox.get("/v1/steam/library");
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a method that returns one.
    EXPECT_EQ(library.status, 200) << library.text;
    std::map<int64_t, JSON> games;
    for (const auto& game : library.body["data"]["games"]) games[game["appId"]] = game;
    return games;
  }

  // Asks the server twice, for the topic's id by its name and then for the topic, so a call made
  // after an import or a sync sees what is stored by then.
  JSON trackingOf(const std::string& category, const std::string& name) {
    std::string topic = idNamed(sandbox.get("/v1/categories/" + category + "/topics").body["data"], name);
    return sandbox.get(topicPath(category, topic)).body["data"]["tracking"];
  }

  TestSandbox sandbox;
};

TEST_F(Steam, AnAccountIsLinkedByItsIDItsAddressOrItsCustomName) {
  struct Case {
    const char* profile;
    const char* steamID;
    const char* profileURL;
  } cases[] = {
      {"76561198000000001", "76561198000000001", "https://steamcommunity.com/profiles/76561198000000001/"},
      {" https://steamcommunity.com/profiles/76561198000000002/ ", "76561198000000002",
       "https://steamcommunity.com/profiles/76561198000000002/"},
      {"https://steamcommunity.com/id/Gabe_N", "", "https://steamcommunity.com/id/gabe_n/"},
      {"gabe_n", "", "https://steamcommunity.com/id/gabe_n/"},
  };
  // Holds the id given for the custom name by the third case. The fourth, the bare name in place
  // of the address, must get the same one.
  std::string named;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Answer linked = sandbox.post("/v1/steam", {{"profile", c.profile}});
    ASSERT_EQ(linked.status, 200) << linked.text;
    EXPECT_EQ(linked.body["data"]["profileUrl"], c.profileURL);
    std::string id = linked.body["data"]["steamId"];
    // An empty steamID in a case means that the id is not known beforehand; it is then compared
    // with the one found earlier for the same name.
    if (*c.steamID) {
      EXPECT_EQ(id, c.steamID);
    } else {
      if (named.empty()) named = id;
      EXPECT_EQ(id, named);  // a name always finds the same account
    }
    EXPECT_EQ(sandbox.get("/v1/steam").body["data"]["steamId"], id);
  }

  // An empty text, too few digits, a profile path on another host and a text with blanks: each
  // must put its message under the field profile.
  for (const char* wrong :
       {"", "123", "https://example.com/profiles/76561198000000001", "no spaces please"}) {
    Answer refused = sandbox.post("/v1/steam", {{"profile", wrong}});
    EXPECT_EQ(refused.status, 422) << wrong;
    EXPECT_TRUE(refused.body["errors"].contains("profile")) << wrong;
  }
  // Unlinking leaves /v1/steam readable with nulls in place of the account, and the library then
  // gives its reason in data.problem.
  EXPECT_EQ(sandbox.del("/v1/steam").status, 200);
  EXPECT_EQ(sandbox.get("/v1/steam").body["data"],
            JSON({{"steamId", nullptr}, {"profileUrl", nullptr}, {"syncedAt", nullptr}}));
  EXPECT_EQ(sandbox.get("/v1/steam/library").body["data"]["problem"], "no_steam_account_linked");
  // A private profile can be linked all the same; the problem comes up when its library is read.
  ASSERT_EQ(sandbox.post("/v1/steam", {{"profile", "private"}}).status, 200);
  EXPECT_EQ(sandbox.get("/v1/steam/library").body["data"]["problem"], "profile_is_private");
}

TEST_F(Steam, GamesComeInOnceWithTheirHoursAndAreMarkedImported) {
  ASSERT_EQ(sandbox.post("/v1/steam", {{"profile", "76561198000000001"}}).status, 200);
  EXPECT_EQ(gamesByID().size(), 8u);
  Answer imported =
      sandbox.post("/v1/steam/imports", {{"appids", {620, 1145360, 1794680}}, {"destination", "new"}});
  ASSERT_EQ(imported.status, 200) << imported.text;
  const JSON& data = imported.body["data"];
  // Not queued means the import is done once the reply is here, so the topics can be read at once.
  EXPECT_FALSE(data["queued"]);
  EXPECT_EQ(data["category"]["name"], "Steam games");
  EXPECT_EQ(data["message"], "3 games imported into Steam games.");
  std::string category = data["category"]["id"];

  JSON portal = trackingOf(category, "Portal 2");
  EXPECT_EQ(portal["status"], "in_progress");
  EXPECT_EQ(portal["progressCurrent"], 12.5);
  EXPECT_EQ(portal["progressUnit"], "hour");
  EXPECT_EQ(trackingOf(category, "Vampire Survivors")["status"], "planned");

  // Read again after the import, since the imported marks come with the library's answer.
  auto games = gamesByID();
  EXPECT_TRUE(games[620]["imported"]);
  EXPECT_FALSE(games[753640]["imported"]);

  // Names the category by its id in place of "new". 620 is there from the first import and 753640
  // is not, so one comes in and one is skipped: 3 + 1 = 4 topics, where a second Portal 2 would
  // make 5.
  Answer again = sandbox.post("/v1/steam/imports", {{"appids", {620, 753640}}, {"destination", category}});
  EXPECT_EQ(again.body["data"]["message"], "1 game imported into Steam games. 1 was there already.");
  EXPECT_EQ(sandbox.get("/v1/categories/" + category + "/topics").body["data"].size(), 4u);
}

TEST_F(Steam, SyncBringsTheHoursPlayedSince) {
  ASSERT_EQ(sandbox.post("/v1/steam", {{"profile", "76561198000000001"}}).status, 200);
  Answer imported = sandbox.post("/v1/steam/imports", {{"appids", {1145360, 620}}, {"destination", "new"}});
  std::string category = imported.body["data"]["category"]["id"];
  sandbox.advance(2 * 24 * 3600);
  sandbox.signIn();  // the first sign-in has run out by now
  // Time alone changes nothing in the topic: the hours stay as imported until a sync is asked for.
  EXPECT_EQ(trackingOf(category, "Hades")["progressCurrent"], 61.25);
  Answer synced = sandbox.post("/v1/steam/sync", JSON::object());
  ASSERT_EQ(synced.status, 200) << synced.text;
  // Both games count as refreshed, though the hours of Portal 2 stay the same.
  EXPECT_EQ(synced.body["message"], "Hours refreshed for 2 games.");
  // 61.25 + 2 days * 1.5 = 64.25.
  EXPECT_EQ(trackingOf(category, "Hades")["progressCurrent"], 64.25);  // played recently: 1.5 a day
  EXPECT_EQ(trackingOf(category, "Portal 2")["progressCurrent"], 12.5);
  EXPECT_EQ(sandbox.get("/v1/steam").body["data"]["syncedAt"], "2026-01-03T00:00:00Z");
}

TEST_F(Steam, WhatCannotBeImportedIsRefusedWithoutAChange) {
  struct Case {
    const char* name;
    JSON body;
    const char* field;
  } cases[] = {
      {"no games", {{"appids", JSON::array()}, {"destination", "new"}}, "appids"},
      {"a game not in the library", {{"appids", {620, 999}}, {"destination", "new"}}, "appids.1"},
      {"an id that is no number", {{"appids", {"620"}}, {"destination", "new"}}, "appids.0"},
      {"no destination", {{"appids", {620}}}, "destination"},
      {"a category nobody has", {{"appids", {620}}, {"destination", "nowhere"}}, "destination"},
  };
  // Sent once before an account is linked and again in the loop after it; both are refused.
  EXPECT_EQ(sandbox.post("/v1/steam/imports", cases[0].body).status, 422);  // not linked yet
  ASSERT_EQ(sandbox.post("/v1/steam", {{"profile", "76561198000000001"}}).status, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer refused = sandbox.post("/v1/steam/imports", c.body);
    EXPECT_EQ(refused.status, 422) << refused.text;
    // Errors in a list carry the position from 0: in {620, 999} it is 999 that fails, so the field
    // is appids.1.
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << refused.text;
  }
  // Several cases ask for the destination "new"; a refused import must not leave an empty category
  // behind.
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), 0u);
}

}  // namespace
}  // namespace plovrin::sandbox
