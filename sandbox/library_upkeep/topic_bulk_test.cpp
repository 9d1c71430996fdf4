// One change to many topics over HTTP: each action with the topics it changes and those it
// leaves with a reason, the request judged whole before anything changes.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Every test starts from a sandbox of its own, since gtest builds the fixture anew each time.
// Films and Cinema share kind and scale, so topics can move between them; Games is there to be
// refused as a destination.
class TopicBulk : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    cinema = createCategory(sandbox, {{"name", "Cinema"}, {"kind", "movie"}})["id"];
    // A scale of 0 to 100 sets Games apart from Films, which is what makes a move into it fail in
    // the last test.
    games =
        createCategory(sandbox, {{"name", "Games"}, {"rating_scale_min", 0}, {"rating_scale", 100}})["id"];
    arrival = addTopic(sandbox, films, {{"name", "Arrival"}})["id"];
    // Dune starts out finished, so setting it to finished again has a topic to leave alone.
    dune = addTopic(sandbox, films, {{"name", "Dune"}, {"status", "finished"}})["id"];
    paterson = addTopic(sandbox, films, {{"name", "Paterson"}})["id"];
    favourites = sandbox.post("/v1/collections", {{"name", "Favourites"}, {"visibility", "private"}})
                     .body["data"]["id"];
  }

  // Posts to Films whatever the topics are, so a change to topics that now live in Cinema has to
  // spell out its own path.
  Answer bulk(const JSON& body) { return sandbox.post("/v1/categories/" + films + "/topics/bulk", body); }

  // Sorted by name, so a test can compare with a fixed list whatever order the topics were added
  // or moved in.
  std::vector<std::string> namesIn(const std::string& category) {
    std::vector<std::string> names;
    // The list is copied out of the answer first; looping straight over part of a temporary answer
    // could leave the loop reading freed memory.
    JSON topics = sandbox.get("/v1/categories/" + category + "/topics?sort=name").body["data"];
    for (const auto& topic : topics) {
      names.push_back(topic["name"]);
    }
    return names;
  }

  TestSandbox sandbox;
  std::string films, cinema, games, arrival, dune, paterson, favourites;
};

using Names = std::vector<std::string>;

TEST_F(TopicBulk, StatusChangesWhatItCanAndNamesWhatItLeft) {
  // Four entries but three distinct topics: Arrival is given twice and counts once, so 1 is
  // changed and 2 are skipped. An unknown topic is skipped with a reason, not refused, and the
  // answer is still 200.
  Answer done =
      bulk({{"action", "status"}, {"status", "finished"}, {"topics", {arrival, dune, "nope", arrival}}});
  ASSERT_EQ(done.status, 200) << done.text;
  EXPECT_EQ(done.body["message"], "Set 1 topic to finished.");
  EXPECT_EQ(done.body["error"],
            "2 topics left as they were: Dune (it is finished already); nope (no such topic in Films).");
  EXPECT_EQ(done.body["counts"], JSON({{"changed", 1}, {"skipped", 2}}));
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).body["data"]["tracking"]["status"], "finished");

  // Arrival and Dune are both finished by now and Paterson was never planned, so all three change.
  // With nothing left over, the error is null, not an empty text.
  Answer all = bulk({{"action", "status"}, {"status", "planned"}, {"topics", {arrival, dune, paterson}}});
  EXPECT_EQ(all.body["message"], "Set 3 topics to planned.");
  EXPECT_TRUE(all.body["error"].is_null());
}

TEST_F(TopicBulk, MoveCollectAndDelete) {
  Answer moved = bulk({{"action", "move"}, {"category_id", cinema}, {"topics", {arrival, dune}}});
  ASSERT_EQ(moved.status, 200) << moved.text;
  EXPECT_EQ(moved.body["message"], "Moved 2 topics to Cinema.");
  EXPECT_EQ(namesIn(films), Names({"Paterson"}));
  EXPECT_EQ(namesIn(cinema), Names({"Arrival", "Dune"}));

  // Paterson is the one topic still in Films after the move, so it is the one that bulk() can
  // still reach.
  Answer collected = bulk({{"action", "collect"}, {"collection_id", favourites}, {"topics", {paterson}}});
  EXPECT_EQ(collected.body["message"], "Put 1 topic in Favourites.");
  // The same request again is no failure: the topic is reported as skipped, and the collection
  // still holds it once.
  Answer again = bulk({{"action", "collect"}, {"collection_id", favourites}, {"topics", {paterson}}});
  EXPECT_EQ(again.body["message"], "Nothing changed.");
  EXPECT_EQ(again.body["error"], "1 topic left as it was: Paterson (it is in Favourites already).");
  EXPECT_EQ(sandbox.get("/v1/collections/" + favourites).body["topics"].size(), 1u);

  Answer deleted = bulk({{"action", "delete"}, {"topics", {paterson}}});
  EXPECT_EQ(deleted.body["message"], "Moved 1 topic to the trash.");
  // A delete of a single topic names its trash item in this header, and the restore below needs
  // that id in its path, hence the ASSERT on it.
  std::string item = deleted.header("Plovrin-Trash-Item");
  ASSERT_FALSE(item.empty());
  EXPECT_EQ(namesIn(films), Names{});
  ASSERT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 200);
  EXPECT_EQ(namesIn(films), Names({"Paterson"}));

  // Several deleted at once are each in the trash; no one item undoes them all.
  Answer several = sandbox.post("/v1/categories/" + cinema + "/topics/bulk",
                                {{"action", "delete"}, {"topics", {arrival, dune}}});
  EXPECT_EQ(several.header("Plovrin-Trash-Item"), "");
  // Only Arrival and Dune are counted, because Paterson left the trash when it was restored.
  EXPECT_EQ(sandbox.get("/v1/trash?type=topic").body["data"].size(), 2u);
}

TEST_F(TopicBulk, ARequestJudgedWrongChangesNothing) {
  // The same id 501 times is still too many, so the length is judged before repeats are folded
  // together. Parentheses matter here: braces would make a list of two elements, 501 and the id.
  std::vector<JSON> manyTopics(501, JSON(arrival));
  struct Case {
    JSON body;
    // The key expected under "errors". A bad entry is named by its position from zero, so the 7
    // after Arrival is "topics.1", one flat key.
    std::string field;
  } cases[] = {
      {{{"topics", {arrival}}}, "action"},
      {{{"action", "rate"}, {"topics", {arrival}}}, "action"},
      {{{"action", "delete"}}, "topics"},
      {{{"action", "delete"}, {"topics", JSON::array()}}, "topics"},
      {{{"action", "delete"}, {"topics", "all"}}, "topics"},
      {{{"action", "delete"}, {"topics", {arrival, 7}}}, "topics.1"},
      {{{"action", "delete"}, {"topics", manyTopics}}, "topics"},
      {{{"action", "move"}, {"topics", {arrival}}}, "category_id"},
      {{{"action", "move"}, {"category_id", games}, {"topics", {arrival}}}, "category_id"},  // another scale
      {{{"action", "move"}, {"category_id", films}, {"topics", {arrival}}}, "category_id"},
      {{{"action", "move"}, {"category_id", "nope"}, {"topics", {arrival}}}, "category_id"},
      {{{"action", "collect"}, {"topics", {arrival}}}, "collection_id"},
      {{{"action", "collect"}, {"collection_id", "nope"}, {"topics", {arrival}}}, "collection_id"},
      {{{"action", "status"}, {"status", "done"}, {"topics", {arrival}}}, "status"},
  };
  for (const auto& c : cases) {
    Answer refused = bulk(c.body);
    // The body is cut to 200 characters because the one with 501 topics would flood the output.
    EXPECT_EQ(refused.status, 422) << c.body.dump().substr(0, 200) << refused.text;
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.field << " " << refused.text;
  }
  // Checked once after all the cases, which share one sandbox: a delete or move that slipped
  // through would show up here or in the trash.
  EXPECT_EQ(namesIn(films), Names({"Arrival", "Dune", "Paterson"}));
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"].size(), 0u);
  // The body is a valid one, so the 404 comes from the category in the path, not from a judged
  // field.
  EXPECT_EQ(
      sandbox.post("/v1/categories/nope/topics/bulk", {{"action", "delete"}, {"topics", {arrival}}}).status,
      404);
}

}  // namespace
}  // namespace plovrin::sandbox
