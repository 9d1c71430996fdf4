// The first-run setup over HTTP: the kinds offered, the categories made from them with the
// dimensions chosen or the core ones, the reminder, and what is refused.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Reads the names back through the category's own route, in the order the server gives them, so a
// test can check both the choice and its order.
std::vector<std::string> dimensionNames(TestSandbox& sandbox, const std::string& category) {
  std::vector<std::string> names;
  JSON dimensions = sandbox.get("/v1/categories/" + category).body["data"]["dimensions"];
  for (const auto& d : dimensions) names.push_back(d["name"]);
  return names;
}

TEST(Starter, CompletingMakesAPrivateCategoryPerKindWithItsDimensions) {
  TestSandbox sandbox;
  sandbox.signIn();
  EXPECT_EQ(sandbox.get("/v1/starter/status").body,
            JSON({{"complete", false}, {"showCard", true}, {"locale", "en"}}));
  JSON presets = sandbox.get("/v1/starter").body["categoryPresets"];
  ASSERT_GE(presets.size(), 5u);
  // This pins the place of "game" in presets(): adding or moving a kind before it breaks the test.
  EXPECT_EQ(presets[3]["key"], "game");
  EXPECT_EQ(presets[3]["dimensions"][0],
            JSON({{"key", "story"}, {"name", "Story"}, {"weight", 3}, {"core", true}}));

  // Only "game" has a list here, so Games should get exactly Gameplay and Sound, losing the core
  // Story, while Films falls back to its three core dimensions.
  Answer done = sandbox.post("/v1/starter", {{"types", {"movie", "game", "book"}},
                                             {"dimensions", {{"game", {"gameplay", "sound"}}}}});
  ASSERT_EQ(done.status, 200) << done.text;
  // The names follow the order of "types" in the request; in presets() Books comes before Games.
  EXPECT_EQ(done.body["message"], "Your categories are ready: Films, Games, Books.");
  JSON categories = sandbox.get("/v1/categories").body["data"];
  ASSERT_EQ(categories.size(), 3u);
  std::string games = idNamed(categories, "Games");
  JSON detail = sandbox.get("/v1/categories/" + games).body["data"];
  EXPECT_EQ(detail["visibility"], "private");
  EXPECT_EQ(dimensionNames(sandbox, games), (std::vector<std::string>{"Gameplay", "Sound"}));
  EXPECT_EQ(dimensionNames(sandbox, idNamed(categories, "Films")),
            (std::vector<std::string>{"Story", "Acting", "Visuals"}));
  EXPECT_EQ(sandbox.get("/v1/starter/status").body["complete"], true);
  EXPECT_EQ(sandbox.get("/v1/starter/status").body["showCard"], false);
}

TEST(Starter, DismissingHidesTheReminderAndWhatIsNotOfferedIsRefused) {
  TestSandbox sandbox;
  sandbox.signIn();
  ASSERT_EQ(sandbox.del("/v1/starter/card").status, 200);
  // Dismissing hides the card but does not count as completing the setup.
  EXPECT_EQ(sandbox.get("/v1/starter/status").body,
            JSON({{"complete", false}, {"showCard", false}, {"locale", "en"}}));
  // Each body goes with the error key it must produce. The number in a key is the zero-based place
  // of the bad item, so "smell", second in its list, gives dimensions.game.1.
  struct Case {
    JSON body;
    const char* field;
  } cases[] = {
      {JSON::object(), "types"},
      {{{"types", {"movie", "podcast"}}}, "types.1"},  // offered only outside the setup
      {{{"types", {"opera"}}}, "types.0"},
      {{{"types", {"game"}}, {"dimensions", {{"game", {"story", "smell"}}}}}, "dimensions.game.1"},
  };
  for (const auto& c : cases) {
    Answer refused = sandbox.post("/v1/starter", c.body);
    EXPECT_EQ(refused.status, 422) << c.body.dump();
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << refused.text;
  }
  // The second case holds a valid "movie" beside the refused "podcast". Finding no categories
  // shows that one bad item stops the whole request before anything is made.
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), 0u);
}

}  // namespace
}  // namespace plovrin::sandbox
