// Topics: adding as JSON or as a multipart form with a cover, editing by form with "_method",
// lists with the latest score and status, moving, deleting to the trash.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// The smallest PNG: enough for the sandbox to know it as an image.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1F\x15\xC4\x89", 33);

// Each test gets a fresh sandbox from gtest, signed in and holding one category, Films, whose id
// every path here is built on. The tests go through the HTTP routes and judge the status, the JSON
// body and at times a header, then often read back by a second request to see what was really
// stored.
class Topics : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    // Signing in comes first because the category is made for the signed-in caller. Its visibility
    // is set to "friends" so that a test can tell an inherited value from one given with the
    // topic.
    films = createCategory(sandbox, {{"name", "Films"}, {"visibility", "friends"}})["id"];
  }
  TestSandbox sandbox;
  std::string films;
};

TEST_F(Topics, AddingRatedAndTrackedAtOnceShowsInTheTopicAndTheList) {
  // An empty visibility and null notes are sent on purpose: both count as not given and must not
  // stop the topic from being made.
  JSON topic = addTopic(sandbox, films,
                        {{"name", "Past Lives"},
                         {"description", "  Two friends, decades later.  "},
                         {"visibility", ""},
                         {"status", "finished"},
                         {"rate_now", true},
                         {"overall_score", 8.5},
                         {"experienced_at", "2025-12-24"},
                         {"notes", nullptr}});
  std::string id = topic["id"];
  // rfind with position 0 can match only at the start, so this checks a prefix. The id is the name
  // in lower case with hyphens, then an ending that the test does not fix.
  EXPECT_EQ(id.rfind("past-lives-", 0), 0u) << id;
  EXPECT_EQ(topic["visibility"], "friends");  // as its category
  ASSERT_EQ(topic["ratings"].size(), 1u);
  EXPECT_EQ(topic["ratings"][0]["score"], 8.5);
  EXPECT_EQ(topic["ratings"][0]["experiencedAt"], "2025-12-24");
  EXPECT_EQ(topic["tracking"]["status"], "finished");
  // The finish is dated by the sandbox's clock, not by experienced_at, which is why it differs
  // from the rating's 2025-12-24.
  EXPECT_EQ(topic["tracking"]["finishedAt"], "2026-01-01");

  Answer shown = sandbox.get(topicPath(films, id));
  ASSERT_EQ(shown.status, 200);
  // Comparing whole objects also fails on an extra key, so this pins down exactly what a category
  // looks like inside a topic.
  EXPECT_EQ(shown.body["category"], JSON({{"id", films}, {"name", "Films"}}));
  EXPECT_EQ(shown.body["canRate"], true);
  EXPECT_FALSE(shown.body.contains("space"));
  EXPECT_EQ(shown.body["data"]["scaleMin"], 1);
  EXPECT_EQ(shown.body["data"]["scale"], 10);

  // An unrated, untracked second topic shows two things: the sort by rating puts the higher score
  // first and a missing score last, and both missing values come as null instead of being left
  // out.
  addTopic(sandbox, films, {{"name", "Arrival"}});
  Answer list = sandbox.get("/v1/categories/" + films + "/topics?sort=rating");
  ASSERT_EQ(list.body["data"].size(), 2u);
  EXPECT_EQ(list.body["data"][0], JSON({{"id", id},
                                        {"name", "Past Lives"},
                                        {"categoryId", films},
                                        {"categoryName", "Films"},
                                        {"rating", 8.5},
                                        {"scaleMin", 1},
                                        {"scaleMax", 10},
                                        {"status", "finished"}}));
  EXPECT_EQ(list.body["data"][1]["rating"], nullptr);
  EXPECT_EQ(list.body["data"][1]["status"], nullptr);
  // "ARR" is found in "Arrival" only if case is ignored, and "Past Lives" does not hold it, so
  // exactly one topic is left.
  EXPECT_EQ(sandbox.get("/v1/categories/" + films + "/topics?search=ARR").body["data"].size(), 1u);
}

TEST_F(Topics, AMultipartFormCarriesTheCoverTheDimensionScoresAndTheMethod) {
  JSON games = createCategory(
      sandbox, {{"name", "Games"},
                {"dimensions",
                 JSON::array({{{"name", "Story"}, {"weight", 3}}, {{"name", "Gameplay"}, {"weight", 1}}})}});
  // The form names each score after its dimension's id, so the ids have to be read from the answer
  // before the form can be built.
  std::string story = games["dimensions"][0]["id"], gameplay = games["dimensions"][1]["id"];
  // Each part is a name, a value, a file name and a content type. All values travel as text, so
  // "1" has to be read as true and "9" as a number. The cover is sent as application/octet-stream
  // on purpose: the image/png checked below must then come from the bytes, not from what the
  // sender claims.
  Answer added = sandbox.multipart("/v1/categories/" + games["id"].get<std::string>() + "/topics",
                                   {{"name", "Outer Wilds", "", ""},
                                    {"description", "", "", ""},
                                    {"visibility", "private", "", ""},
                                    {"rate_now", "1", "", ""},
                                    {"experienced_at", "", "", ""},
                                    {"dimension_ratings[" + story + "]", "9", "", ""},
                                    {"dimension_ratings[" + gameplay + "]", "6", "", ""},
                                    {"cover", kPng, "cover.png", "application/octet-stream"}});
  ASSERT_EQ(added.status, 201) << added.text;
  JSON topic = added.body["data"];
  // A form cannot send null, so an empty field stands for it. The same goes for experienced_at
  // below.
  EXPECT_EQ(topic["description"], nullptr);
  EXPECT_EQ(topic["ratings"][0]["score"], 8.3);  // (9*3 + 6*1) / 4 = 8.25, to one decimal
  EXPECT_EQ(topic["ratings"][0]["experiencedAt"], nullptr);
  std::string cover = topic["coverUrl"];
  ASSERT_EQ(cover.rfind(sandbox.baseURL() + "/covers/", 0), 0u) << cover;
  // The cover's address is absolute while the sandbox's get takes a path, so the base is cut off.
  // The prefix check above must stop the test first if the address has another form.
  Answer image = sandbox.get(cover.substr(sandbox.baseURL().size()));
  EXPECT_EQ(image.text, kPng);
  EXPECT_EQ(image.header("Content-Type"), "image/png");

  // An edit goes as a POST carrying "_method" PUT.
  std::string path = topicPath(games["id"], topic["id"]);
  Answer edited = sandbox.multipart(path, {{"_method", "PUT", "", ""},
                                           {"name", "Outer Wilds (2019)", "", ""},
                                           {"cover", kPng, "again.png", "application/octet-stream"}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["data"]["name"], "Outer Wilds (2019)");
  // The second upload has the same bytes as the first, yet the address must change, so it cannot
  // depend on the content alone.
  EXPECT_NE(edited.body["data"]["coverUrl"], cover);

  // The topic already has a valid cover here, and a file that is no image is still refused, with
  // the error under the form field's name.
  Answer notAnImage = sandbox.multipart(
      path, {{"_method", "PUT", "", ""}, {"cover", "plain text", "cover.txt", "text/plain"}});
  EXPECT_EQ(notAnImage.status, 422);
  EXPECT_TRUE(notAnImage.body["errors"].contains("cover"));
}

TEST_F(Topics, AddingJudgesNameVisibilityStatusAndTheRating) {
  // Each body breaks one rule, and field is the key its error must appear under. "Finished" fails
  // because case matters, and 12 because the scale ends at 10. Asking to rate without a score is
  // reported under overall_score, while a rate_now that is neither true nor false is reported
  // under its own name.
  struct Case {
    JSON body;
    std::string field;
  } cases[] = {
      {{{"name", ""}}, "name"},
      {{{"name", "X"}, {"visibility", "space_members"}}, "visibility"},
      {{{"name", "X"}, {"status", "Finished"}}, "status"},
      {{{"name", "X"}, {"rate_now", true}}, "overall_score"},
      {{{"name", "X"}, {"rate_now", true}, {"overall_score", 12}}, "overall_score"},
      {{{"name", "X"}, {"rate_now", "maybe"}}, "rate_now"},
  };
  for (const auto& c : cases) {
    Answer refused = sandbox.post("/v1/categories/" + films + "/topics", c.body);
    EXPECT_EQ(refused.status, 422) << c.body.dump();
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.body.dump() << " " << refused.text;
  }
  // A refused request must leave nothing behind, so after all the cases the category is still
  // empty.
  EXPECT_EQ(sandbox.get("/v1/categories/" + films + "/topics").body["data"].size(), 0u);
}

TEST_F(Topics, EditingChangesOnlyWhatIsGiven) {
  JSON topic = addTopic(sandbox, films, {{"name", "Arrival"}, {"description", "Linguists."}});
  // Only the visibility is sent. The name and description must survive, which shows that a missing
  // field means "keep" and not "clear".
  Answer saved = sandbox.put(topicPath(films, topic["id"]), {{"visibility", "everyone"}});
  ASSERT_EQ(saved.status, 200) << saved.text;
  EXPECT_EQ(saved.body["data"]["name"], "Arrival");
  EXPECT_EQ(saved.body["data"]["description"], "Linguists.");
  EXPECT_EQ(saved.body["data"]["visibility"], "everyone");
  // Here the description is given but empty, and that clears it to null, unlike leaving it out.
  Answer cleared = sandbox.put(topicPath(films, topic["id"]), {{"description", ""}});
  EXPECT_EQ(cleared.body["data"]["description"], nullptr);
}

TEST_F(Topics, MovingGoesBetweenCategoriesOfTheSameScale) {
  // Classics gets the default scale, the same as Films, while Books has 5, so only Classics can
  // take a topic rated 9.
  std::string classics = createCategory(sandbox, {{"name", "Classics"}})["id"];
  std::string books = createCategory(sandbox, {{"name", "Books"}, {"rating_scale", 5}})["id"];
  JSON topic = addTopic(sandbox, films, {{"name", "Vertigo"}, {"rate_now", true}, {"overall_score", 9}});
  std::string move = topicPath(films, topic["id"], "/move");

  Answer same = sandbox.put(move, {{"category_id", films}});
  EXPECT_EQ(same.status, 200);
  EXPECT_FALSE(same.body.contains("message"));  // nothing moved

  // A score of 9 has no place on a scale of 5, so the move is refused instead of converting the
  // rating.
  Answer otherScale = sandbox.put(move, {{"category_id", books}});
  EXPECT_EQ(otherScale.status, 422);
  EXPECT_TRUE(otherScale.body["errors"].contains("category_id"));
  // An unknown category gives 422 and not 404, because it is named in the body; the path itself
  // leads to an existing topic.
  EXPECT_EQ(sandbox.put(move, {{"category_id", "nowhere-abcdef"}}).status, 422);

  Answer moved = sandbox.put(move, {{"category_id", classics}});
  ASSERT_EQ(moved.status, 200) << moved.text;
  EXPECT_EQ(moved.body["data"]["categoryId"], classics);
  // The rating travels with the topic and keeps its raw score. The two requests at the end show
  // that the topic is reached by its new category only.
  EXPECT_EQ(moved.body["data"]["ratings"][0]["score"], 9);
  EXPECT_NE(moved.body.value("message", ""), "");
  EXPECT_EQ(sandbox.get(topicPath(films, topic["id"])).status, 404);
  EXPECT_EQ(sandbox.get(topicPath(classics, topic["id"])).status, 200);
}

TEST_F(Topics, DeletingMovesTheTopicToTheTrash) {
  JSON topic = addTopic(sandbox, films, {{"name", "Old film"}});
  Answer deleted = sandbox.del(topicPath(films, topic["id"]));
  ASSERT_EQ(deleted.status, 200);
  // The header names the trash item, which is what a later restore needs.
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item").rfind("trash-", 0), 0u);
  EXPECT_EQ(sandbox.get(topicPath(films, topic["id"])).status, 404);
  // The category's own count must drop too, not just the topic's page.
  EXPECT_EQ(sandbox.get("/v1/categories/" + films).body["data"]["topicsCount"], 0);
}

TEST_F(Topics, AnIDHoldingAnEscapedSlashStaysOneSegment) {
  // %2F has to be decoded after the path is split. Decoded earlier, it would add a segment and the
  // route would not match. The message showing "films/k7qm2x" proves that the handler received the
  // whole id, decoded, since a bare 404 could also come from an unmatched path.
  Answer missing = sandbox.get("/v1/categories/films%2Fk7qm2x/topics");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body["message"].get<std::string>().find("films/k7qm2x"), std::string::npos)
      << missing.text;
}

}  // namespace
}  // namespace plovrin::sandbox
