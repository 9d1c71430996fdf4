// The bench library of --seed bench:N: what it holds, and that every list of it pages whole.
#include <gtest/gtest.h>

#include <set>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Twelve pages of twenty, the last one short.
constexpr int kBenchTopics = 230;

// Each test gets a fresh sandbox, since GoogleTest builds the fixture anew for each one: 230 bench
// topics are seeded, the client signs in, and the id of the one category, Films, is looked up. A
// fatal failure in SetUp keeps the test body from running, so the tests can count on `films` being
// set.
class BenchLibrary : public ::testing::Test {
 public:
  void SetUp() override {
    auto seeded = sandbox.seedBench(kBenchTopics);
    ASSERT_TRUE(seeded) << seeded.error().message();
    sandbox.signIn();
    films = idNamed(sandbox.get("/v1/categories").body["data"], "Films");
    ASSERT_FALSE(films.empty());
  }

  std::string topicsOf(const std::string& query) { return "/v1/categories/" + films + "/topics?" + query; }

  TestSandbox sandbox;
  std::string films;
};

TEST_F(BenchLibrary, EveryTopicComesOnceAcrossThePagesOfEverySort) {
  // The empty string asks for the default order.
  for (std::string sort : {"", "sort=name", "sort=rating", "sort=rated&direction=asc",
                           "sort=recent&direction=asc", "sort=name&direction=desc"}) {
    SCOPED_TRACE(sort);
    std::set<std::string> seen;
    // Page 13 is one past the end: it must still answer 200 with the same totals, but with no
    // topics.
    for (int page = 1; page <= 13; ++page) {
      Answer answer = sandbox.get(topicsOf(sort + "&page=" + std::to_string(page)));
      ASSERT_EQ(answer.status, 200) << answer.text;
      EXPECT_EQ(answer.body["pagination"]["total"], kBenchTopics);
      EXPECT_EQ(answer.body["pagination"]["lastPage"], 12);
      // 11 full pages of 20 and a last one of 10 make 230.
      size_t expected = page < 12 ? 20 : page == 12 ? 10 : 0;
      ASSERT_EQ(answer.body["data"].size(), expected) << "page " << page;
      for (const auto& topic : answer.body["data"]) {
        EXPECT_TRUE(seen.insert(topic["id"].get<std::string>()).second) << topic["name"] << " came twice";
        // Every bench topic is rated and tracked.
        EXPECT_TRUE(topic["rating"].is_number()) << topic.dump();
        EXPECT_TRUE(topic["status"].is_string()) << topic.dump();
      }
    }
    // No id came twice, so 230 different ids also mean that no topic was skipped between pages.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kBenchTopics));
  }
}

TEST_F(BenchLibrary, AListedScoreAndStatusAreTheTopicsOwn) {
  // The last page, where the newest topics (most of them rated more than once) come last.
  Answer page = sandbox.get(topicsOf("sort=recent&direction=asc&per_page=30&page=8"));
  // Seven pages of 30 cover 210 topics, which leaves 20 for page 8.
  ASSERT_EQ(page.body["data"].size(), 20u);
  for (const auto& item : page.body["data"]) {
    JSON topic = sandbox.get(topicPath(films, item["id"])).body["data"];
    ASSERT_FALSE(topic["ratings"].empty()) << item.dump();
    // A topic's ratings carry different scores, so picking the wrong one shows. The topic at index
    // 214 has two, 9 and 1, the second without a date.
    EXPECT_EQ(item["rating"], topic["ratings"][0]["score"]) << item["name"];
    EXPECT_EQ(item["status"], topic["tracking"]["status"]) << item["name"];
  }
}

TEST_F(BenchLibrary, TheOtherListsHaveSeveralPages) {
  JSON categories = sandbox.get("/v1/categories").body;
  ASSERT_EQ(categories["data"].size(), 1u);
  EXPECT_EQ(categories["data"][0]["topicsCount"], kBenchTopics);
  EXPECT_EQ(categories["data"][0]["kind"], "movie");

  JSON collections = sandbox.get("/v1/collections?page=3").body;
  // 45 hand-picked collections, "Planned films" and "Every film" make 47: two pages of 20 and a
  // third of 7.
  EXPECT_EQ(collections["pagination"]["total"], 47);
  EXPECT_EQ(collections["pagination"]["lastPage"], 3);
  ASSERT_EQ(collections["data"].size(), 7u);
  // Listed by name: "Bench list 1", "Bench list 10"..., "Every film" with the whole library, and
  // the smart "Planned films" last, with the planned fifth of the library.
  EXPECT_EQ(collections["data"][5]["name"], "Every film");
  EXPECT_EQ(collections["data"][5]["topicsCount"], kBenchTopics);
  EXPECT_EQ(collections["data"][6]["name"], "Planned films");
  // 46 topics are planned, below the limit of 100 in the collection's rules, so none is cut off.
  EXPECT_EQ(collections["data"][6]["topicsCount"], kBenchTopics / 5);
  EXPECT_EQ(sandbox.get("/v1/collections?sort=name&per_page=1").body["data"][0]["topicsCount"], 12);

  JSON notifications = sandbox.get("/v1/notifications?page=3").body;
  // 230 topics would give 2 notifications at one per hundred; the seed raises that to its minimum
  // of 45.
  EXPECT_EQ(notifications["pagination"]["total"], 45);
  EXPECT_EQ(notifications["data"].size(), 5u);
  EXPECT_GT(notifications["unreadCount"], 0);
  EXPECT_LT(notifications["unreadCount"], 45);

  JSON planned = sandbox.get("/v1/tracking?status=planned&per_page=100").body;
  EXPECT_EQ(planned["meta"]["total"], kBenchTopics / 5);
}

TEST(BenchSeed, FillsADatabaseOnlyOnce) {
  TestSandbox sandbox({}, true);  // the demo library first
  ASSERT_TRUE(sandbox.seedBench(50));
  sandbox.signIn();
  JSON categories = sandbox.get("/v1/categories").body["data"];
  std::string films = idNamed(categories, "Films");
  // Both seeds name a category Films, so the count tells them apart: fewer than 50 means that the
  // bench seed, though it reported success, added nothing.
  EXPECT_LT(sandbox.get("/v1/categories/" + films + "/topics").body["pagination"]["total"], 50);

  TestSandbox fresh;
  ASSERT_TRUE(fresh.seedBench(50));
  ASSERT_TRUE(fresh.seedBench(70));
  fresh.signIn();
  std::string bench = idNamed(fresh.get("/v1/categories").body["data"], "Films");
  EXPECT_EQ(fresh.get("/v1/categories/" + bench + "/topics").body["pagination"]["total"], 50);
  // The range check comes before the look at the seeded marker, so 0 is refused even here.
  EXPECT_FALSE(fresh.seedBench(0));
}

}  // namespace
}  // namespace plovrin::sandbox
