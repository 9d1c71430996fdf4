// Ratings: scores judged against the scale and its step, dates, dimension scores and their
// weighted average, changing and deleting one's own ratings.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Signs in before each test and builds topics on demand. The category and topic members hold the
// latest pair made by topicOn, so a second call in a test replaces what they point to.
class Ratings : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }

  // A topic in a new category on the scale min..max; the path of its ratings.
  std::string topicOn(int min, int max, const JSON& dimensions = JSON::array()) {
    // The counter keeps names distinct when the same scale is asked for repeatedly, as the 1-10
    // cases below do.
    category = createCategory(sandbox, {{"name", fmt::format("Scale {}-{} {}", min, max, ++made)},
                                        {"rating_scale_min", min},
                                        {"rating_scale", max},
                                        {"dimensions", dimensions}});
    topic = addTopic(sandbox, category["id"], {{"name", "Something"}});
    return topicPath(category["id"], topic["id"], "/ratings");
  }

  TestSandbox sandbox;
  JSON category, topic;
  int made = 0;
};

// The table covers both ends of a scale, values just outside it, and the step. 0-10 spans ten and
// takes 9.9, while 1-20 spans nineteen and refuses 7.5. A number sent as text, "8.5", is accepted,
// but null does not count as a score.
TEST_F(Ratings, ScoresMustFitTheScaleAndItsStep) {
  struct Case {
    int min, max;
    JSON score;
    bool accepted;
  } cases[] = {
      {1, 10, 7.5, true},     {1, 10, 10, true},       {1, 10, 7.55, false}, {1, 10, 0, false},
      {1, 10, 10.5, false},   {0, 10, 0, true},        {0, 10, 9.9, true},   {1, 5, 4.5, true},
      {0, 100, 85, true},     {0, 100, 85.5, false},   {1, 20, 7.5, false},  {1, 10, "8.5", true},
      {1, 10, "high", false}, {1, 10, nullptr, false},
  };
  for (const auto& c : cases) {
    std::string path = topicOn(c.min, c.max);
    // The null date and notes go along with every case to show that null means not given and
    // raises no problem.
    Answer answer =
        sandbox.post(path, {{"overall_score", c.score}, {"experienced_at", nullptr}, {"notes", nullptr}});
    std::string what = fmt::format("{} on {}-{}: {}", c.score.dump(), c.min, c.max, answer.text);
    if (c.accepted) {
      EXPECT_EQ(answer.status, 201) << what;
      // dump() would leave the quotes on a score sent as text, and std::stod cannot read those, so
      // such a score is unwrapped first.
      EXPECT_EQ(answer.body["data"]["score"].get<double>(),
                std::stod(c.score.is_string() ? c.score.get<std::string>() : c.score.dump()))
          << what;
    } else {
      EXPECT_EQ(answer.status, 422) << what;
      EXPECT_TRUE(answer.body["errors"].contains("overall_score")) << what;
    }
  }
}

TEST_F(Ratings, DatesMustBeRealAndNotesAreKept) {
  std::string path = topicOn(1, 10);
  // A day February lacks, a month and day without leading zeros, a word, and a thirteenth month:
  // shape and calendar are both judged.
  for (const char* date : {"2026-02-30", "2026-1-5", "yesterday", "2025-13-01"}) {
    Answer refused = sandbox.post(path, {{"overall_score", 8}, {"experienced_at", date}});
    EXPECT_EQ(refused.status, 422) << date;
    EXPECT_TRUE(refused.body["errors"].contains("experienced_at")) << date;
  }
  Answer leap =
      sandbox.post(path, {{"overall_score", 8}, {"experienced_at", "2024-02-29"}, {"notes", "Again."}});
  ASSERT_EQ(leap.status, 201) << leap.text;
  EXPECT_EQ(leap.body["data"]["experiencedAt"], "2024-02-29");
  EXPECT_EQ(leap.body["data"]["notes"], "Again.");
  EXPECT_EQ(leap.body["data"]["userName"], "Sandbox User");
}

// Scores by dimension are averaged and echoed per dimension; refusals land either on the whole map
// or on the one key at fault.
TEST_F(Ratings, DimensionScoresGiveTheWeightedAverage) {
  std::string path = topicOn(1, 10,
                             JSON::array({{{"name", "Story"}, {"weight", 3}},
                                          {{"name", "Gameplay"}, {"weight", 4}},
                                          {{"name", "Look"}, {"weight", 2}}}));
  // The ids are copied out now because the topicOn call near the end replaces category.
  JSON dims = category["dimensions"];
  std::string story = dims[0]["id"], gameplay = dims[1]["id"], look = dims[2]["id"];

  Answer rated = sandbox.post(path, {{"dimension_ratings", {{story, 8}, {gameplay, 10}, {look, 9}}}});
  ASSERT_EQ(rated.status, 201) << rated.text;
  EXPECT_EQ(rated.body["data"]["score"], 9.1);  // (24 + 40 + 18) / 9
  EXPECT_EQ(rated.body["data"]["dimensions"],
            JSON::array({{{"id", story}, {"name", "Story"}, {"score", 8}},
                         {{"id", gameplay}, {"name", "Gameplay"}, {"score", 10}},
                         {{"id", look}, {"name", "Look"}, {"score", 9}}}));

  // Leaving out a dimension is reported on the map itself. The unknown key also leaves one
  // dimension unrated, yet the error sits on that key, since the check for completeness is skipped
  // after a bad entry. 10.55 already fails for being above 10.
  struct Case {
    JSON scores;
    std::string field;
  } cases[] = {
      {{{story, 8}, {gameplay, 10}}, "dimension_ratings"},
      {{{story, 8}, {gameplay, 10}, {"smell-abcdef", 9}}, "dimension_ratings.smell-abcdef"},
      {{{story, 8}, {gameplay, 10.55}, {look, 9}}, "dimension_ratings." + gameplay},
      {{{story, 8}, {gameplay, "ten"}, {look, 9}}, "dimension_ratings." + gameplay},
  };
  for (const auto& c : cases) {
    Answer refused = sandbox.post(path, {{"dimension_ratings", c.scores}});
    EXPECT_EQ(refused.status, 422) << c.scores.dump();
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.scores.dump() << " " << refused.text;
  }
  // A single overall score is fine on a scale with dimensions too.
  EXPECT_EQ(sandbox.post(path, {{"overall_score", 7}}).status, 201);

  std::string plain = topicOn(1, 10);
  // A scale without dimensions is refused before any key is looked at, so the error is on the map
  // and not on the id borrowed from the first category.
  Answer noDimensions = sandbox.post(plain, {{"dimension_ratings", {{story, 8}}}});
  EXPECT_TRUE(noDimensions.body["errors"].contains("dimension_ratings")) << noDimensions.text;
}

TEST_F(Ratings, RatingsComeNewestFirstAndCanBeChangedAndDeleted) {
  std::string path = topicOn(1, 10);
  std::string older =
      sandbox.post(path, {{"overall_score", 7}, {"experienced_at", "2024-05-01"}}).body["data"]["id"];
  std::string newer =
      sandbox.post(path, {{"overall_score", 9}, {"experienced_at", "2025-05-01"}}).body["data"]["id"];
  std::string undated = sandbox.post(path, {{"overall_score", 8}}).body["data"]["id"];
  // Fetches the topic anew on each call, so every expectation below sees the order after the
  // latest change.
  auto ids = [&] {
    std::vector<std::string> found;
    JSON ratings = sandbox.get(topicPath(category["id"], topic["id"])).body["data"]["ratings"];
    for (const auto& r : ratings) {
      found.push_back(r["id"]);
    }
    return found;
  };
  // An undated rating counts from the day it was made (2026-01-01 here).
  EXPECT_EQ(ids(), (std::vector<std::string>{undated, newer, older}));

  // The new date lies after the undated rating's 2026-01-01, which moves this one from last to
  // first.
  Answer changed =
      sandbox.put(path + "/" + older, {{"overall_score", 7.5}, {"experienced_at", "2026-02-01"}});
  ASSERT_EQ(changed.status, 200) << changed.text;
  EXPECT_EQ(changed.body["data"]["score"], 7.5);
  EXPECT_EQ(changed.body["data"]["notes"], nullptr);
  EXPECT_EQ(ids().front(), older);
  // The refused change leaves the stored date and score alone; the order checked after the
  // deletion still has this rating in front.
  EXPECT_EQ(sandbox.put(path + "/" + older, {{"overall_score", 70}}).status, 422);

  Answer deleted = sandbox.del(path + "/" + newer);
  EXPECT_EQ(deleted.status, 200);
  // rfind from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item").rfind("trash-", 0), 0u);
  EXPECT_EQ(ids(), (std::vector<std::string>{older, undated}));
  // Once in the trash, a rating is no longer found by its path, so deleting it again gives 404.
  EXPECT_EQ(sandbox.del(path + "/" + newer).status, 404);
}

// Two members share one topic, and the test switches between them by signing in again on the same
// sandbox. Its spaces, categories and ratings are there from the start; nothing is created here.
TEST(RatingsOfOthers, AreNotTheirsToChange) {
  TestSandbox sandbox({}, true);
  sandbox.signIn("robin");
  JSON spaces = sandbox.get("/v1/spaces").body["data"];
  std::string club = idNamed(spaces, "Film Club");
  std::string picks = idNamed(sandbox.get("/v1/spaces/" + club + "/categories").body["data"], "Club Picks");
  std::string days = idNamed(sandbox.get("/v1/categories/" + picks + "/topics").body["data"], "Perfect Days");

  // Robin sees only Robin's own rating of the topic; the other member's is not found.
  sandbox.signIn("sandbox");
  // Read while signed in as the rating's owner, because the other member's view of the topic does
  // not list it.
  std::string mine = sandbox.get(topicPath(picks, days)).body["data"]["ratings"][0]["id"];
  sandbox.signIn("robin");
  JSON robins = sandbox.get(topicPath(picks, days)).body["data"]["ratings"];
  ASSERT_EQ(robins.size(), 1u);
  EXPECT_EQ(robins[0]["userName"], "Robin Vale");
  // The score 1 plays no part in the refusal: ownership is checked before the body, so the answer
  // is 404 and not 422.
  EXPECT_EQ(sandbox.put(topicPath(picks, days, "/ratings/" + mine), {{"overall_score", 1}}).status, 404);
  EXPECT_EQ(sandbox.del(topicPath(picks, days, "/ratings/" + mine)).status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
