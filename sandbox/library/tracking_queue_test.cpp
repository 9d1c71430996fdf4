// The tracking queue across categories: each sort's order, ties kept in the order of the
// categories and then of the topics in each, the filters, and the pages.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Fills two categories with five planned topics and a finished one, moving the sandbox's clock
// between groups so that update times, names and scores each give a different order and each hold
// at least one tie. The tests read the queue through its route, mostly as a plain list of names.
// Changing a name, score or time step here changes the orders expected below.
class TrackingQueue : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    books = createCategory(sandbox, {{"name", "Books"}, {"kind", "book"}, {"rating_scale", 5}})["id"];
    // Each step of 60 seconds separates one group from the next: Dune at 00:01, arrival and Éclair
    // at 00:02, and the topics of Books at 00:03.
    sandbox.advance(60);
    planned(films, "Dune", 8);
    sandbox.advance(60);
    planned(films, "arrival", 9);
    planned(films, "Éclair");  // planned in the same second as arrival
    sandbox.advance(60);
    planned(books, "Emma", 4);  // raw scores count: 4 of 1-5 is below 8 of 1-10
    planned(books, "dune", 4);
    // Not planned, so it must stay out of every query that gives no status.
    addTopic(sandbox, films, {{"name", "Finished film"}, {"status", "finished"}});
  }

  void planned(const std::string& category, const std::string& name, std::optional<double> score = {}) {
    JSON body{{"name", name}, {"status", "planned"}};
    // Without a score the topic stays unrated, which the sort by rating needs for its second part.
    if (score) {
      body["rate_now"] = true;
      body["overall_score"] = *score;
    }
    addTopic(sandbox, category, body);
  }

  std::vector<std::string> names(const std::string& query) {
    Answer queue = sandbox.get("/v1/tracking" + query);
    // An EXPECT and not an ASSERT, because gtest's fatal checks return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_EQ(queue.status, 200) << queue.text;
    std::vector<std::string> found;
    for (const auto& item : queue.body["items"]) found.push_back(item["name"]);
    return found;
  }

  TestSandbox sandbox;
  std::string films;
  std::string books;
};

TEST_F(TrackingQueue, EachSortKeepsTiesInTheOrderOfCategoriesAndTopics) {
  // Ties do not turn round with the direction. Descending by update gives Emma, dune (00:03),
  // arrival, Éclair (00:02), Dune (00:01); ascending swaps the groups but keeps arrival before
  // Éclair. Likewise Dune of Films stands before dune of Books in both sorts by name, as Films was
  // made first. With five topics and 2 per page, page 3 holds one and page 4 none.
  struct Case {
    std::string query;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"Emma", "dune", "arrival", "Éclair", "Dune"}},
      {"?direction=asc", {"Dune", "arrival", "Éclair", "Emma", "dune"}},
      {"?sort=name", {"arrival", "Dune", "dune", "Éclair", "Emma"}},
      {"?sort=name&direction=desc", {"Emma", "Éclair", "Dune", "dune", "arrival"}},
      {"?sort=rating", {"arrival", "Dune", "Emma", "dune", "Éclair"}},
      {"?sort=rating&direction=asc", {"Éclair", "Emma", "dune", "Dune", "arrival"}},
      {"?per_page=2&page=3", {"Dune"}},
      {"?per_page=2&page=4", {}},
      {"?search=DUN", {"dune", "Dune"}},
      {"?kind=book&sort=name", {"dune", "Emma"}},
      {"?category=" + films + "&sort=rating&direction=asc", {"Éclair", "Dune", "arrival"}},
      {"?kind=game", {}},
      {"?status=finished", {"Finished film"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.query), c.names) << c.query;
}

// By rating, the rated topics and the unrated ones are paged as two parts of one list.
TEST_F(TrackingQueue, PagesOfEverySizeAreSlicesOfTheWholeQueue) {
  for (std::string query : {"?sort=rating", "?sort=rating&direction=asc", "?sort=name",
                            "?sort=updated&direction=asc", "?sort=rating&search=e"}) {
    // One page big enough for everything gives the order that the small pages must add up to.
    std::vector<std::string> whole = names(query + "&per_page=100");
    ASSERT_FALSE(whole.empty()) << query;
    for (int size = 1; size <= 3; ++size) {
      std::vector<std::string> paged;
      // Five topics at one per page need five pages; the sixth checks that reading past the end
      // adds nothing. Sizes 2 and 3 make pages that straddle the rated and unrated parts in one
      // direction or the other.
      for (int page = 1; page <= 6; ++page) {
        auto part = names(query + "&per_page=" + std::to_string(size) + "&page=" + std::to_string(page));
        paged.insert(paged.end(), part.begin(), part.end());
      }
      EXPECT_EQ(paged, whole) << query << " in pages of " << size;
    }
  }
}

TEST_F(TrackingQueue, ATopicInTheTrashLeavesTheQueueAndComesBack) {
  JSON queue = sandbox.get("/v1/tracking?sort=name").body;
  ASSERT_EQ(queue["items"].size(), 5u);
  std::string dune;  // Dune, of films
  for (const auto& item : queue["items"]) {
    // The comparison minds case, so it picks Dune of Films and not dune of Books.
    if (item["name"] == "Dune") dune = item["id"];
  }
  ASSERT_FALSE(dune.empty());
  Answer deleted = sandbox.del("/v1/categories/" + films + "/topics/" + dune);
  ASSERT_EQ(deleted.status, 200) << deleted.text;
  EXPECT_EQ(names("?sort=name"), (std::vector<std::string>{"arrival", "dune", "Éclair", "Emma"}));
  // The total is counted by its own query, so it is checked apart from the list.
  EXPECT_EQ(sandbox.get("/v1/tracking").body["meta"]["total"], 4);
  // The trash item's id comes only with the answer to the delete, and the restore path is built
  // from it.
  std::string item = deleted.header("Plovrin-Trash-Item");
  ASSERT_FALSE(item.empty());
  ASSERT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 200);
  // The topic returns to its old place and still counts as planned, so its tracking outlived the
  // time in the trash.
  EXPECT_EQ(names("?sort=name"), (std::vector<std::string>{"arrival", "Dune", "dune", "Éclair", "Emma"}));
  EXPECT_EQ(sandbox.get("/v1/tracking").body["meta"]["total"], 5);
}

TEST_F(TrackingQueue, ItemsCarryTheirCategoryScoreTrackingAndTotals) {
  // By name the pages are arrival and Dune, then dune and Éclair, then Emma. Page 2 therefore
  // opens with dune of Books, and 5 topics at 2 a page make 3 pages.
  Answer queue = sandbox.get("/v1/tracking?sort=name&per_page=2&page=2");
  EXPECT_EQ(queue.body["meta"]["total"], 5);
  EXPECT_EQ(queue.body["meta"]["last_page"], 3);
  EXPECT_EQ(queue.body["meta"]["current_page"], 2);
  ASSERT_EQ(queue.body["items"].size(), 2u);
  const JSON& dune = queue.body["items"][0];
  EXPECT_EQ(dune["name"], "dune");
  EXPECT_EQ(dune["categoryId"], books);
  EXPECT_EQ(dune["categoryName"], "Books");
  EXPECT_EQ(dune["kind"], "book");
  EXPECT_EQ(dune["spaceId"], nullptr);
  // The score stays raw, 4 of 5, and scaleMax goes with it so that a reader can tell what it is
  // out of.
  EXPECT_EQ(dune["rating"], 4);
  EXPECT_EQ(dune["scaleMax"], 5);
  EXPECT_EQ(dune["tracking"]["status"], "planned");
  EXPECT_EQ(dune["tracking"]["progressCurrent"], nullptr);
  // Three steps of 60 seconds from the clock's start at midnight.
  EXPECT_EQ(dune["updatedAt"], "2026-01-01T00:03:00Z");
  EXPECT_EQ(sandbox.get("/v1/tracking?search=zzz").body["meta"]["total"], 0);
}

}  // namespace
}  // namespace plovrin::sandbox
