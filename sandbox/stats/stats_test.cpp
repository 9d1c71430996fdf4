// Stats and recaps over HTTP, summed from the stored ratings: periods, averages out of 10 on
// every scale, active days and streaks, top categories; the year's best, its discovery and its
// months; and publishing a recap on one's profile.
#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

// Today is 2026-01-01. In 2025: Films (1-10) Arrival 8 on 03-01, Heat 10 on 03-03 (first rated
// 9 on 2024-12-31), Aftersun 6 on 07-10; Games (0-100) Hades 60 on 03-02. Dune is finished today.
class Stats : public ::testing::Test {
 public:
  // Each rating carries its own experienced_at, so it falls in the intended year although all are
  // entered today. Dune gets no rating and shows up only in the count of finished things.
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    // The second scale makes the expected averages come out only if scores are converted to ten
    // before they are summed.
    games = createCategory(
        sandbox, {{"name", "Games"}, {"kind", "game"}, {"rating_scale_min", 0}, {"rating_scale", 100}})["id"];
    rated(films, "Arrival", 8, "2025-03-01");
    std::string heat = rated(films, "Heat", 9, "2024-12-31");
    // Heat exists by now, so its second rating is posted to the topic. A failed ASSERT ends SetUp,
    // and GoogleTest then skips the test body.
    ASSERT_EQ(sandbox
                  .post(topicPath(films, heat, "/ratings"),
                        {{"overall_score", 10}, {"experienced_at", "2025-03-03"}})
                  .status,
              201);
    rated(films, "Aftersun", 6, "2025-07-10");
    rated(games, "Hades", 60, "2025-03-02");
    addTopic(sandbox, films, {{"name", "Dune"}, {"status", "finished"}});
  }

  // Creates a topic and its first rating in one request and returns the topic's id, which only
  // Heat needs later.
  std::string rated(const std::string& category, const std::string& name, double score,
                    const std::string& day) {
    return addTopic(
        sandbox, category,
        {{"name", name}, {"rate_now", true}, {"overall_score", score}, {"experienced_at", day}})["id"];
  }

  TestSandbox sandbox;
  std::string films, games;
};

// In 2025 the scores out of ten are 8, 10, 6 and 6, so the average is 30 / 4 = 7.5. Over all time
// Heat's earlier 9 joins in: 39 / 5 = 7.8. The streak of 3 runs from March 1 to 3 and takes in a
// day from Games, so it spans categories.
TEST_F(Stats, APeriodSumsItsRatingsOutOfTen) {
  struct Case {
    const char* query;
    JSON period;
    // Compared as a whole object, so a figure added to the headline must be added to every case.
    JSON headline;
    Names top;
  } cases[] = {
      {"?period=2025",
       {{"key", "2025"}, {"year", 2025}},
       {{"ratings", 4}, {"finished", 0}, {"averageScore", 7.5}, {"activeDays", 4}, {"longestStreak", 3}},
       {"Films", "Games"}},
      {"?period=last_year",
       {{"key", "last_year"}, {"year", 2025}},
       {{"ratings", 4}, {"finished", 0}, {"averageScore", 7.5}, {"activeDays", 4}, {"longestStreak", 3}},
       {"Films", "Games"}},
      {"?period=all",
       {{"key", "all"}, {"year", nullptr}},
       {{"ratings", 5}, {"finished", 1}, {"averageScore", 7.8}, {"activeDays", 5}, {"longestStreak", 3}},
       {"Films", "Games"}},
      {"",
       {{"key", "this_year"}, {"year", 2026}},
       {{"ratings", 0}, {"finished", 1}, {"averageScore", nullptr}, {"activeDays", 0}, {"longestStreak", 0}},
       {}},
  };
  for (const auto& c : cases) {
    Answer answer = sandbox.get(std::string("/v1/stats") + c.query);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["data"]["period"], c.period) << c.query;
    EXPECT_EQ(answer.body["data"]["headline"], c.headline) << c.query;
    // Compares the names in order: Films has more ratings than Games in each period that lists
    // both.
    EXPECT_EQ(usernamesIn(answer.body["data"]["topCategories"], "name"), c.top) << c.query;
  }
  JSON top = sandbox.get("/v1/stats?period=2025").body["data"]["topCategories"];
  // Films averages (8 + 10 + 6) / 3 = 8; Heat's 9 from 2024 is left out.
  EXPECT_EQ(top[0], JSON({{"id", films}, {"name", "Films"}, {"ratings", 3}, {"average", 8}}));
  EXPECT_EQ(top[1]["average"], 6);  // 60 of 0-100

  // The cases fail for different reasons: a leftover character, no number at all, and two numbers
  // that parse but lie below 1900.
  for (const char* bad : {"2025x", "next_year", "1800", "-1"}) {
    Answer refused = sandbox.get(std::string("/v1/stats?period=") + bad);
    EXPECT_EQ(refused.status, 422) << bad;
    EXPECT_TRUE(refused.body["errors"].contains("period")) << refused.text;
  }
}

// Works on the same ratings as the period test, so the two can be checked against each other: the
// headline again counts 4.
TEST_F(Stats, ARecapHoldsTheYearsBestItsDiscoveryAndItsMonths) {
  Answer answer = sandbox.get("/v1/recap/2025");
  ASSERT_EQ(answer.status, 200) << answer.text;
  const JSON& recap = answer.body;
  EXPECT_EQ(recap["year"], 2025);
  EXPECT_EQ(recap["isShared"], false);
  EXPECT_FALSE(recap.contains("shareUrl"));
  EXPECT_EQ(recap["owner"], JSON({{"name", "Sandbox User"}, {"username", "sandbox"}}));
  EXPECT_EQ(recap["headline"]["ratings"], 4);
  // Aftersun and Hades are both 6 out of ten, so their order rests on the stable sort keeping the
  // order the ratings arrive in. A change to that order would show up here.
  EXPECT_EQ(usernamesIn(recap["topRated"], "name"), Names({"Heat", "Arrival", "Aftersun", "Hades"}));
  // Heat's score is the 10 given in 2025, not the 9 from the year before.
  EXPECT_EQ(recap["topRated"][0]["score"], 10);
  EXPECT_EQ(recap["topRated"][0]["category"], "Films");
  EXPECT_EQ(recap["topRated"][0]["categoryId"], films);
  // Heat was first rated in 2024: the year's discovery is Arrival.
  EXPECT_EQ(recap["bestDiscovery"]["name"], "Arrival");
  ASSERT_EQ(recap["chapters"].size(), 2u);
  EXPECT_EQ(recap["chapters"][0]["month"], "2025-03");
  // March holds Arrival, Heat and Hades, so a chapter gathers ratings from all categories.
  EXPECT_EQ(recap["chapters"][0]["ratings"], 3);
  EXPECT_EQ(recap["chapters"][1]["month"], "2025-07");

  // A valid year without ratings still has a recap, with an empty list and a null discovery in
  // place of an error.
  JSON empty = sandbox.get("/v1/recap/1999").body;
  EXPECT_EQ(empty["headline"]["ratings"], 0);
  EXPECT_EQ(empty["topRated"], JSON::array());
  EXPECT_EQ(empty["bestDiscovery"], nullptr);
  // 1899 and 3000 lie just outside the accepted range, and "2025.5" starts with a valid year but
  // does not end there.
  for (const char* bad : {"abc", "1899", "3000", "2025.5"}) {
    EXPECT_EQ(sandbox.get(std::string("/v1/recap/") + bad).status, 404) << bad;
  }
}

// One story in order: unpublished, published, read by others, withdrawn. Each step builds on the
// state the one before has left.
TEST(Recaps, APublishedRecapIsReadByOthersAndAnUnpublishedOneIsMissing) {
  DemoPeople people;
  std::string others = "/v1/profiles/sandbox/recap/2025";
  EXPECT_EQ(people.get("robin", others).status, 404);
  EXPECT_EQ(people.get("sandbox", others).status, 200);  // one's own, published or not

  Answer shared = people.put("sandbox", "/v1/recap/2025/share", {{"shared", true}});
  ASSERT_EQ(shared.status, 200) << shared.text;
  EXPECT_EQ(shared.body["message"], "Your 2025 recap is on your profile.");
  Answer read = people.get("jules", others);
  ASSERT_EQ(read.status, 200) << read.text;
  EXPECT_EQ(read.body["isShared"], true);
  // The link is made from the server's base URL and the profile path, without the /v1 of the API.
  EXPECT_EQ(read.body["shareUrl"], people.sandbox.baseURL() + "/@sandbox/recap/2025");
  EXPECT_EQ(read.body["owner"]["username"], "sandbox");
  // The owner's year in review, private games included, whoever reads it.
  EXPECT_EQ(read.body, people.get("sandbox", "/v1/recap/2025").body);
  // Counted as Jules reads it; a recap narrowed to what the reader may see would hold fewer.
  EXPECT_EQ(read.body["headline"]["ratings"], 6);
  Names best = usernamesIn(read.body["topRated"], "name");
  EXPECT_NE(std::find(best.begin(), best.end(), "Hades"), best.end());
  // Sharing goes by year: publishing 2025 leaves 2024 hidden.
  EXPECT_EQ(people.get("jules", "/v1/profiles/sandbox/recap/2024").status, 404);

  ASSERT_EQ(people.put("sandbox", "/v1/recap/2025/share", {{"shared", false}}).status, 200);
  // Takes effect on the next read, because the shared row is looked up on each request.
  EXPECT_EQ(people.get("jules", others).status, 404);
  // A body without the flag is refused and not taken as false, so an empty request cannot withdraw
  // a recap.
  EXPECT_EQ(people.put("sandbox", "/v1/recap/2025/share", JSON::object()).status, 422);
  EXPECT_EQ(people.get("jules", "/v1/profiles/nobody/recap/2025").status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
