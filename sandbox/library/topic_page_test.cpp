// A category's topic list, sorted, searched and paged: the order each sort gives, with names
// that differ only in case and accents, ties, unrated topics, undated and deleted ratings.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

class TopicPage : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"visibility", "friends"}})["id"];
    std::string eclairs = added("Éclairs", "finished");
    rate(eclairs, 7, "2025-05-01");
    rate(eclairs, 9, "2025-03-01");  // made later, but of an earlier day: not the latest
    rate(added("dune", "planned"), 8, "2025-06-01");
    added("Films of Paris");
    rate(added("apple"), 8, nullptr);  // undated: the day it was made, 2026-01-01
    std::string ete = added("ÉTÉ indien", "paused");
    rate(ete, 9.5, "2025-01-10");
    std::string withdrawn = rate(ete, 6, "2025-12-01");
    EXPECT_EQ(sandbox.del(topicPath(films, ete, "/ratings/" + withdrawn)).status, 200);
    std::string zebra = added("Zebra");
    rate(zebra, 10, "2025-12-31");
    EXPECT_EQ(sandbox.del(topicPath(films, zebra)).status, 200);
    rate(added("arrival"), 7.5, "2025-06-01");
    added("Same time B");
    added("Same time A", "", false);  // made in the same second as B
  }

  std::string added(const std::string& name, const std::string& status = "", bool later = true) {
    if (later) sandbox.advance(60);
    JSON body{{"name", name}};
    if (!status.empty()) body["status"] = status;
    return addTopic(sandbox, films, body)["id"];
  }

  std::string rate(const std::string& topic, double score, const JSON& day) {
    Answer rated = sandbox.post(topicPath(films, topic, "/ratings"),
                                {{"overall_score", score}, {"experienced_at", day}});
    EXPECT_EQ(rated.status, 201) << rated.text;
    return rated.body["data"]["id"];
  }

  std::vector<std::string> names(const std::string& query) {
    Answer list = sandbox.get("/v1/categories/" + films + "/topics" + query);
    EXPECT_EQ(list.status, 200) << list.text;
    std::vector<std::string> found;
    for (const auto& topic : list.body["data"]) found.push_back(topic["name"]);
    return found;
  }

  TestSandbox sandbox;
  std::string films;
};

TEST_F(TopicPage, EachSortGivesItsOrderWithTiesByWhenAdded) {
  struct Case {
    std::string query;
    std::vector<std::string> names;
  } cases[] = {
      {"",
       {"Same time A", "Same time B", "arrival", "ÉTÉ indien", "apple", "Films of Paris", "dune", "Éclairs"}},
      {"?sort=recent&direction=asc",
       {"Éclairs", "dune", "Films of Paris", "apple", "ÉTÉ indien", "arrival", "Same time B", "Same time A"}},
      // Case and accents set aside: "Éclairs" between "dune" and "ÉTÉ".
      {"?sort=name",
       {"apple", "arrival", "dune", "Éclairs", "ÉTÉ indien", "Films of Paris", "Same time A", "Same time B"}},
      {"?sort=name&direction=desc",
       {"Same time B", "Same time A", "Films of Paris", "ÉTÉ indien", "Éclairs", "dune", "arrival", "apple"}},
      // The latest score (a withdrawn rating does not count), unrated as below every score.
      {"?sort=rating",
       {"ÉTÉ indien", "apple", "dune", "arrival", "Éclairs", "Same time A", "Same time B", "Films of Paris"}},
      {"?sort=rating&direction=asc",
       {"Films of Paris", "Same time B", "Same time A", "Éclairs", "arrival", "dune", "apple", "ÉTÉ indien"}},
      // The day of the latest rating; an undated one counts the day it was made.
      {"?sort=rated",
       {"apple", "arrival", "dune", "Éclairs", "ÉTÉ indien", "Same time A", "Same time B", "Films of Paris"}},
      {"?sort=recent&per_page=3&page=3", {"dune", "Éclairs"}},
      {"?sort=recent&per_page=3&page=4", {}},
      {"?search=%C3%A9t%C3%A9", {"ÉTÉ indien"}},  // été
      {"?search=ETE", {}},                        // accents count when searching
      {"?search=%20TIME%20&sort=name", {"Same time A", "Same time B"}},
      {"?search=a&sort=name&per_page=2&page=2", {"Éclairs", "Films of Paris"}},
      {"?search=zebra", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.query), c.names) << c.query;
}

// Rated and unrated topics are paged as two parts of one list: a page that holds the end of one
// and the start of the other, or lies past the first, is that part of the whole list.
TEST_F(TopicPage, PagesOfEverySizeAreSlicesOfTheWholeList) {
  for (std::string sort : {"recent", "name", "rating", "rated"}) {
    for (std::string direction : {"asc", "desc"}) {
      for (std::string search : {"", "&search=a", "&search=time"}) {
        std::string query = "?sort=" + sort + "&direction=" + direction + search;
        std::vector<std::string> whole = names(query + "&per_page=100");
        for (int size = 1; size <= 3; ++size) {
          std::vector<std::string> paged;
          for (int page = 1; page <= 9; ++page) {
            auto part = names(query + "&per_page=" + std::to_string(size) + "&page=" + std::to_string(page));
            paged.insert(paged.end(), part.begin(), part.end());
          }
          EXPECT_EQ(paged, whole) << query << " in pages of " << size;
        }
      }
    }
  }
}

TEST_F(TopicPage, TotalsCountWhatTheSearchFinds) {
  struct Case {
    std::string query;
    int total;
    int lastPage;
  } cases[] = {
      {"", 8, 1},
      {"?per_page=3", 8, 3},
      {"?search=a&per_page=2", 6, 3},
      {"?search=a&per_page=2&page=9", 6, 3},  // a page past the end still tells the total
      {"?search=time&per_page=1&page=2", 2, 2},
      {"?search=zebra", 0, 1},
  };
  for (const auto& c : cases) {
    JSON pagination = sandbox.get("/v1/categories/" + films + "/topics" + c.query).body["pagination"];
    EXPECT_EQ(pagination["total"], c.total) << c.query;
    EXPECT_EQ(pagination["lastPage"], c.lastPage) << c.query;
  }
}

TEST_F(TopicPage, ItemsCarryTheLatestScoreAndTheStatus) {
  JSON list = sandbox.get("/v1/categories/" + films + "/topics?sort=name").body["data"];
  ASSERT_EQ(list.size(), 8u);
  struct Expected {
    JSON rating;
    JSON status;
  } expected[] = {{8, nullptr},    {7.5, nullptr},     {8, "planned"},     {7, "finished"},
                  {9.5, "paused"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["rating"], expected[i].rating) << list[i].dump();
    EXPECT_EQ(list[i]["status"], expected[i].status) << list[i].dump();
    EXPECT_EQ(list[i]["categoryName"], "Films");
  }
}

}  // namespace
}  // namespace plovrin::sandbox
