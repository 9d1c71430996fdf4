// Restoring from the trash against the category's scale of now, over HTTP: a restore that would
// bring back a score the scale no longer takes (out of its range, or finer than its step, overall
// or of a dimension) is refused as a rating with that score would be, and the trash keeps the
// item as it was; what fits comes back as before.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

class TrashRestoreScale : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }

  // A topic added to the category and rated by the body given; its id.
  std::string ratedTopic(const std::string& category, const std::string& name, const JSON& rating) {
    std::string topic = addTopic(sandbox, category, {{"name", name}})["id"];
    Answer rated = sandbox.post(topicPath(category, topic, "/ratings"), rating);
    EXPECT_EQ(rated.status, 201) << rated.text;
    return topic;
  }

  // Deletes and gives the trash item the reply names.
  std::string trashed(const std::string& path) {
    Answer deleted = sandbox.del(path);
    EXPECT_EQ(deleted.status, 200) << deleted.text;
    return deleted.header("Plovrin-Trash-Item");
  }

  void setScale(const std::string& category, int min, int max) {
    JSON form = sandbox.get("/v1/categories/" + category + "/edit").body["form"];
    form["rating_scale_min"] = min;
    form["rating_scale"] = max;
    Answer saved = sandbox.put("/v1/categories/" + category, form);
    ASSERT_EQ(saved.status, 200) << saved.text;
  }

  Answer restore(const std::string& item) {
    return sandbox.post("/v1/trash/" + item + "/restore", JSON::object());
  }

  std::vector<std::string> trashItems() {
    Answer list = sandbox.get("/v1/trash");
    EXPECT_EQ(list.status, 200) << list.text;
    std::vector<std::string> items;
    for (const auto& item : list.body["data"]) items.push_back(item["id"]);
    return items;
  }

  TestSandbox sandbox;
};

using Items = std::vector<std::string>;

TEST_F(TrashRestoreScale, AScoreTheScaleNoLongerTakesKeepsTheTopicOrRatingInTheTrash) {
  struct Case {
    const char* what;
    bool wholeTopic;  // else the rating alone
    double score;
    int min, max;
    const char* message;
  } cases[] = {
      {"a topic rated above the new top", true, 9, 1, 5,
       "The rating of 9 given to Arrival must be between 1 and 5."},
      {"a rating above the new top", false, 9, 1, 5,
       "The rating of 9 given to Arrival must be between 1 and 5."},
      {"a rating below the new bottom", false, 0.5, 1, 10,
       "The rating of 0.5 given to Arrival must be between 1 and 10."},
      {"a topic rated finer than the new step", true, 7.5, 0, 100,
       "The rating of 7.5 given to Arrival must be a whole number on a scale from 0 to 100."},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string films =
        createCategory(sandbox, {{"name", fmt::format("Films {}", ++n)}, {"rating_scale_min", 0}})["id"];
    std::string arrival = ratedTopic(films, "Arrival", {{"overall_score", c.score}});
    std::string rating = sandbox.get(topicPath(films, arrival)).body["data"]["ratings"][0]["id"];
    std::string item =
        trashed(c.wholeTopic ? topicPath(films, arrival) : topicPath(films, arrival, "/ratings/" + rating));
    setScale(films, c.min, c.max);

    Answer refused = restore(item);
    EXPECT_EQ(refused.status, 422) << c.what << ": " << refused.text;
    EXPECT_EQ(refused.body["message"], c.message) << c.what;
    EXPECT_EQ(refused.body["errors"]["overall_score"][0], c.message) << c.what;
    EXPECT_EQ(trashItems(), Items{item}) << c.what;
    Answer shown = sandbox.get(topicPath(films, arrival));
    EXPECT_TRUE(c.wholeTopic ? shown.status == 404 : shown.body["data"]["ratings"].empty()) << c.what;

    // The item is as it was: once the scale holds the score again, it comes back.
    setScale(films, 0, 10);
    EXPECT_EQ(restore(item).status, 200) << c.what;
    EXPECT_EQ(sandbox.get(topicPath(films, arrival)).body["data"]["ratings"][0]["score"], c.score) << c.what;
    EXPECT_EQ(trashItems(), Items{}) << c.what;
  }
}

TEST_F(TrashRestoreScale, EveryDimensionScoreIsJudgedToo) {
  JSON games = createCategory(
      sandbox,
      {{"name", "Games"},
       {"rating_scale_min", 0},
       {"rating_scale", 100},
       {"dimensions", JSON::array({{{"name", "Story"}, {"weight", 1}}, {{"name", "Look"}, {"weight", 1}}})}});
  std::string id = games["id"], story = games["dimensions"][0]["id"], look = games["dimensions"][1]["id"];
  // The overall score, 50, still fits 0-60; Story's 95 does not.
  std::string hades = ratedTopic(id, "Hades", {{"dimension_ratings", {{story, 95}, {look, 5}}}});
  std::string item = trashed(topicPath(id, hades));
  setScale(id, 0, 60);

  Answer refused = restore(item);
  EXPECT_EQ(refused.status, 422) << refused.text;
  EXPECT_EQ(refused.body["message"], "The Story score of 95 given to Hades must be between 0 and 60.");
  EXPECT_TRUE(refused.body["errors"].contains("dimension_ratings." + story)) << refused.text;
  EXPECT_EQ(trashItems(), Items{item});
}

TEST_F(TrashRestoreScale, ACategoryComesBackButNotTheTopicItNeedsToJudge) {
  std::string films = createCategory(sandbox, {{"name", "Films"}})["id"];
  std::string arrival = ratedTopic(films, "Arrival", {{"overall_score", 9}});
  std::string dune = ratedTopic(films, "Dune", {{"overall_score", 4}});
  std::string topicItem = trashed(topicPath(films, arrival));
  setScale(films, 1, 5);
  std::string categoryItem = trashed("/v1/categories/" + films);

  // Restoring the topic would bring the category back with it: neither comes back.
  Answer refused = restore(topicItem);
  EXPECT_EQ(refused.status, 422) << refused.text;
  EXPECT_EQ(refused.body["message"], "The rating of 9 given to Arrival must be between 1 and 5.");
  EXPECT_EQ(trashItems(), (Items{categoryItem, topicItem}));

  // The category alone brings back only what fits its scale.
  ASSERT_EQ(restore(categoryItem).status, 200);
  EXPECT_EQ(sandbox.get(topicPath(films, dune)).body["data"]["ratings"][0]["score"], 4);
  EXPECT_EQ(restore(topicItem).status, 422);
  EXPECT_EQ(trashItems(), Items{topicItem});
}

TEST_F(TrashRestoreScale, RestoringSeveralRefusesAllWhenOneDoesNotFit) {
  std::string films = createCategory(sandbox, {{"name", "Films"}})["id"];
  std::string dune = ratedTopic(films, "Dune", {{"overall_score", 4}});
  std::string arrival = ratedTopic(films, "Arrival", {{"overall_score", 9}});
  std::string duneItem = trashed(topicPath(films, dune));
  std::string arrivalItem = trashed(topicPath(films, arrival));
  setScale(films, 1, 5);

  Answer refused = sandbox.post("/v1/trash/restore", {{"items", {duneItem, arrivalItem}}});
  EXPECT_EQ(refused.status, 422) << refused.text;
  EXPECT_EQ(refused.body["message"], "The rating of 9 given to Arrival must be between 1 and 5.");
  EXPECT_EQ(trashItems(), (Items{arrivalItem, duneItem}));
  EXPECT_EQ(sandbox.get(topicPath(films, dune)).status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
