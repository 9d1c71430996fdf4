// Close names: the edit distance and which names count as close, then the "Did you mean" line of a
// name that matches nothing, through the program against a service that searches as the real
// one does (names containing the term, ignoring case).
#include "frame/close_names.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/command_test.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

TEST(EditDistance, CountsCharactersNotBytes) {
  struct Case {
    std::u32string a, b;
    std::size_t distance;
  } cases[] = {
      {U"films", U"films", 0}, {U"flims", U"films", 1},  // two neighbours swapped cost one
      {U"film", U"films", 1},  {U"", U"abc", 3},           {U"été", U"ete", 2},
      {U"abc", U"", 3},        {U"kitten", U"sitting", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance);
    EXPECT_EQ(editDistance(c.b, c.a), c.distance);
  }
}

TEST(CloseNames, NearestFirstAtMostThreeEachOnce) {
  const std::vector<named> found{{"films-k7qm2x", "Films"}, {"filmy-a1a1a1", "Filmy"},
                                 {"films-b2b2b2", "Films"}, {"games-g1g1g1", "Games"},
                                 {"flame-f1f1f1", "Flame"}, {"film-notes-n1n1n1", "Film notes"},
                                 {"books-b1b1b1", "Books"}};
  struct Case {
    const char* given;
    std::vector<std::string> names;
  } cases[] = {
      {"Flims", {"Films"}},                        // a swap; the second "Films" is not repeated
      {"filmz", {"Films", "Filmy"}},               // ties keep the list's order
      {"Film", {"Films", "Filmy", "Film notes"}},  // a name it starts counts, after the nearer ones
      {"  FLIMS ", {"Films"}},                     // trimmed and folded
      {"xyz", {}},                                 // nothing close
      {"Boks", {"Books"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(closeNames(c.given, found), c.names) << c.given;
  EXPECT_EQ(closeNames("filmz", found, 1), std::vector<std::string>{"Films"});
  // Slugs count: what was typed as a slug is compared with the record's slug too.
  EXPECT_EQ(closeNames("past-lvies", {{"past-lives-p1p1p1", "Past Lives (2023)"}}),
            std::vector<std::string>{"Past Lives (2023)"});
}

TEST(DidYouMean, QuotesEveryName) {
  EXPECT_EQ(didYouMean({}), "");
  EXPECT_EQ(didYouMean({"Films"}), "Did you mean \"Films\"?");
  EXPECT_EQ(didYouMean({"Films", "Filmy"}), "Did you mean \"Films\" or \"Filmy\"?");
  EXPECT_EQ(didYouMean({"A", "B\x1b[2J", "C"}), "Did you mean \"A\", \"B\\x1b[2J\" or \"C\"?");
}

const std::string kNoCategory =
    "Error: no category is named \"{}\". Name it by its id (the ID column of the list) or its whole name: "
    "no match\n";

struct Suggestions : CommandTest {
  // A list route that searches as the service does, from a fixed list; an unfiltered search fails
  // with 500 when asked to.
  void searchable(const std::string& path, std::vector<std::pair<std::string, std::string>> items,
                  bool unfilteredFails = false) {
    service.on("GET", path, [items, unfilteredFails](const RecordedRequest& request) {
      const std::string term = request.queryValue("search");
      if (term.empty() && unfilteredFails) return FakeService::json(500, R"({"message": "down"})");
      nlohmann::ordered_json data = nlohmann::ordered_json::array();
      for (const auto& [id, name] : items) {
        if (foldCase(name).find(foldCase(term)) != std::string::npos)
          data.push_back({{"id", id}, {"name", name}});
      }
      return FakeService::json(200, nlohmann::ordered_json{{"data", data}}.dump());
    });
  }
  std::vector<std::string> searches(const std::string& path) {
    std::vector<std::string> terms;
    for (const auto& request : service.requests("GET", path)) terms.push_back(request.queryValue("search"));
    return terms;
  }
};

TEST_F(Suggestions, ACategoryTypoNamesTheCloseCategoriesAndStillExitsFive) {
  const std::vector<std::pair<std::string, std::string>> categories{{"films-k7qm2x", "Films"},
                                                                    {"film-notes-n1n1n1", "Film notes"},
                                                                    {"books-b1b1b1", "Books"},
                                                                    {"odd-o1o1o1", "Fil\x1bms"}};
  struct Case {
    std::string given;
    std::string line;                   // the line after the error; "" for none
    std::vector<std::string> searches;  // of /v1/categories, in order
  } cases[] = {
      // Nothing came back for the typo: one more page, unfiltered as the word was searched already.
      {"Flims", "Did you mean \"Films\"?\n", {"Flims", ""}},
      // What the search brought back is close enough: no further request.
      {"Film", "Did you mean \"Films\" or \"Film notes\"?\n", {"Film"}},
      // Searched again by the first word; what comes to the terminal is quoted.
      {"Film notse", "Did you mean \"Film notes\"?\n", {"Film notse", "Film"}},
      {"Filmss", "Did you mean \"Films\" or \"Fil\\x1bms\"?\n", {"Filmss", ""}},
      // Nothing close anywhere: the error as it was, after one further request only.
      {"Zebra crossings", "", {"Zebra crossings", "Zebra"}},
  };
  for (const auto& c : cases) {
    service.clearRoutes();
    service.clearRequests();
    searchable("/v1/categories", categories);
    service.on("GET", "/v1/spaces", FakeService::json(200, R"({"data": []})"));
    auto result = run({"categories", "view", c.given});
    EXPECT_EQ(result.code, 5) << c.given;
    EXPECT_EQ(result.err, fmt::format(fmt::runtime(kNoCategory), c.given) + c.line) << c.given;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(searches("/v1/categories"), c.searches) << c.given;
  }
}

TEST_F(Suggestions, CategoriesOfSpacesAreOfferedToo) {
  searchable("/v1/categories", {{"books-b1b1b1", "Books"}});
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "club-c1c1c1", "name": "Club"}]})"));
  searchable("/v1/spaces/club-c1c1c1/categories", {{"novels-n1n1n1", "Novels"}});
  auto result = run({"categories", "view", "Novel"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.err, fmt::format(fmt::runtime(kNoCategory), "Novel") + "Did you mean \"Novels\"?\n");
  EXPECT_EQ(searches("/v1/categories"), std::vector<std::string>{"Novel"}) << "close names were at hand";
}

TEST_F(Suggestions, ATopicTypoSearchesTheFirstWordOnce) {
  searchable(
      "/v1/categories/films-k7qm2x/topics",
      {{"past-lives-p1p1p1", "Past Lives"}, {"pastel-p2p2p2", "Pastel"}, {"arrival-a1a1a1", "Arrival"}});
  auto result = run({"topics", "view", "films-k7qm2x", "Past Lvies"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(
      result.err,
      "Error: no topic is named \"Past Lvies\". Name it by its id (the ID column of the list) or its whole "
      "name: no match\nDid you mean \"Past Lives\"?\n");
  EXPECT_EQ(searches("/v1/categories/films-k7qm2x/topics"), (std::vector<std::string>{"Past Lvies", "Past"}));
}

TEST_F(Suggestions, AFailedFurtherSearchLeavesTheErrorAsItWas) {
  searchable("/v1/categories", {{"films-k7qm2x", "Films"}}, /*unfilteredFails=*/true);
  service.on("GET", "/v1/spaces", FakeService::json(200, R"({"data": []})"));
  auto result = run({"categories", "view", "Flims"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.err, fmt::format(fmt::runtime(kNoCategory), "Flims"));
  EXPECT_EQ(searches("/v1/categories"), (std::vector<std::string>{"Flims", ""}));
}

TEST_F(Suggestions, ATopicOfACollectionNamesTheCloseOnesItHolds) {
  service.on("GET", "/v1/collections/favourites-f4v0r1", FakeService::json(200, R"({
    "collection": {"id": "favourites-f4v0r1", "name": "Favourites", "isSmart": false},
    "topics": [{"id": "arrival-a1a1a1", "name": "Arrival"}, {"id": "dune-d3d3d3", "name": "Dune"},
               {"id": "dune-b4b4b4", "name": "Dune"}]})"));
  auto result = run({"collections", "remove", "favourites-f4v0r1", "Dnue"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(
      result.err,
      "Error: no topic in Favourites is named \"Dnue\". Name it by its id (the ID column of the list) or "
      "its whole name: no match\nDid you mean \"Dune\"?\n");
  EXPECT_EQ(service.count(), 1u) << "the collection's own topics are all there is";
}

}  // namespace
}  // namespace plovrin
