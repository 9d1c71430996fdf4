// Merging a duplicate into a topic over HTTP: what moves over, which parts are taken from the
// duplicate, the duplicate's trash item, and what is refused.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Fixture with two topics in one category that stand for the same film. GoogleTest builds a new
// fixture for each test, so a merge in one test leaves no trash item or moved rating for the next.
class TopicMerge : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    books = createCategory(sandbox, {{"name", "Books"}, {"kind", "book"}})["id"];
    arrival = addTopic(
        sandbox, films,
        {{"name", "Arrival"}, {"description", "Heptapods."}, {"rate_now", true}, {"overall_score", 9}})["id"];
    // The duplicate carries what the kept topic lacks: a finished status, a note, a work link and
    // a place in a collection. Its name, description and score differ too, so a test can tell from
    // a value which topic it came from.
    duplicate = addTopic(sandbox, films,
                         {{"name", "Arrival (2016)"},
                          {"description", "Louise learns their language."},
                          {"status", "finished"},
                          {"rate_now", true},
                          {"overall_score", 8},
                          {"experienced_at", "2016-11-20"}})["id"];
    EXPECT_EQ(sandbox.post(topicPath(films, duplicate, "/notes"), {{"body", "Seen at the cinema."}}).status,
              201);
    // Linking also stores a cover drawn from the work, because the duplicate has none yet; the
    // cover checks in the tests below depend on that. The provider, id and kind must agree with
    // the catalogue, or readWorkLink refuses the link. The answer is 200 because linkWork leaves
    // changedTopicReply at its default status.
    EXPECT_EQ(
        sandbox
            .post(topicPath(films, duplicate, "/work"),
                  {{"provider", "tmdb"}, {"external_id", "329865"}, {"kind", "movie"}, {"title", "Arrival"}})
            .status,
        200);
    Answer made = sandbox.post("/v1/collections", {{"name", "Favourites"}, {"visibility", "private"}});
    favourites = made.body["data"]["id"];
    EXPECT_EQ(sandbox.post("/v1/collections/" + favourites + "/topics", {{"topic_id", duplicate}}).status,
              201);
  }

  // The path names the topic that is kept and the body names the one that goes, so swapping the
  // two would put Arrival in the trash.
  Answer merge(const JSON& body) { return sandbox.post("/v1/topics/" + arrival + "/merge", body); }

  TestSandbox sandbox;
  std::string films, books, arrival, duplicate, favourites;
};

TEST_F(TopicMerge, RatingsNotesTrackingPlacesAndTheWorkMoveOntoTheKeptTopic) {
  Answer merged = merge({{"duplicate_id", duplicate}});
  ASSERT_EQ(merged.status, 200) << merged.text;
  std::string item = merged.header("Plovrin-Trash-Item");
  EXPECT_FALSE(item.empty());
  EXPECT_EQ(merged.body["trashItemId"], item);
  EXPECT_EQ(merged.body["message"], "Merged Arrival (2016) into Arrival; the duplicate is in the trash.");

  JSON topic = sandbox.get(topicPath(films, arrival)).body["data"];
  EXPECT_EQ(topic["name"], "Arrival");  // the kept topic's own parts stay
  EXPECT_EQ(topic["description"], "Heptapods.");
  // One rating from each topic: the kept topic's 9 and the duplicate's 8 stand side by side.
  EXPECT_EQ(topic["ratings"].size(), 2u);
  // Arrival was added without a status, so this value can only have come with the duplicate.
  EXPECT_EQ(topic["tracking"]["status"], "finished");
  EXPECT_EQ(topic["work"]["id"], "tmdb:329865");
  // The work link moves without its picture: the duplicate has a cover, but the request did not
  // ask for it.
  EXPECT_TRUE(topic["coverUrl"].is_null());
  JSON notes = sandbox.get(topicPath(films, arrival, "/notes")).body["data"];
  // The notes are searched rather than compared as a whole, since a rating can have its own entry
  // among them.
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                          [](const JSON& n) { return n["body"] == "Seen at the cinema."; }));
  JSON collected = sandbox.get("/v1/collections/" + favourites).body["topics"];
  // The collection held only the duplicate, so the kept topic must take over that place, not stand
  // beside it.
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0]["id"], arrival);

  EXPECT_EQ(sandbox.get(topicPath(films, duplicate)).status, 404);
  JSON trash = sandbox.get("/v1/trash").body["data"];
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["name"], "Arrival (2016)");
  // Restoring the duplicate brings back the topic alone: what it had is the kept topic's now.
  ASSERT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 200);
  EXPECT_EQ(sandbox.get(topicPath(films, duplicate)).body["data"]["ratings"].size(), 0u);
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).body["data"]["ratings"].size(), 2u);
}

TEST_F(TopicMerge, PartsNamedAreTakenFromTheDuplicate) {
  // For each part, "duplicate" takes the duplicate's and "topic" keeps the kept topic's, which is
  // also what happens when the part is left out.
  Answer merged = merge(
      {{"duplicate_id", duplicate}, {"name", "duplicate"}, {"description", "topic"}, {"cover", "duplicate"}});
  ASSERT_EQ(merged.status, 200) << merged.text;
  JSON topic = merged.body["data"];
  EXPECT_EQ(topic["name"], "Arrival (2016)");
  EXPECT_EQ(topic["description"], "Heptapods.");
  EXPECT_FALSE(topic["coverUrl"].is_null());  // the cover linking gave the duplicate
}

TEST_F(TopicMerge, WhatIsRefusedChangesNothing) {
  // It bears the kept topic's own name, so the category is what sets it apart.
  std::string elsewhere = addTopic(sandbox, books, {{"name", "Arrival"}})["id"];
  struct Case {
    JSON body;
    std::string field;
  } cases[] = {
      {JSON::object(), "duplicate_id"},
      {{{"duplicate_id", 5}}, "duplicate_id"},
      {{{"duplicate_id", "nope"}}, "duplicate_id"},
      {{{"duplicate_id", elsewhere}}, "duplicate_id"},  // another category
      {{{"duplicate_id", arrival}}, "duplicate_id"},
      {{{"duplicate_id", duplicate}, {"name", "both"}}, "name"},
      {{{"duplicate_id", duplicate}, {"cover", true}}, "cover"},
  };
  for (const auto& c : cases) {
    Answer refused = merge(c.body);
    EXPECT_EQ(refused.status, 422) << c.body << refused.text;
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.body << refused.text;
  }
  // The kept topic is part of the path, so an unknown one is a 404 and not a problem with a field,
  // even though the body is good.
  EXPECT_EQ(sandbox.post("/v1/topics/nope/merge", {{"duplicate_id", duplicate}}).status, 404);
  // The duplicate still has its single rating and the trash is empty, so no refused merge stopped
  // halfway.
  EXPECT_EQ(sandbox.get(topicPath(films, duplicate)).body["data"]["ratings"].size(), 1u);
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"].size(), 0u);
}

}  // namespace
}  // namespace plovrin::sandbox
