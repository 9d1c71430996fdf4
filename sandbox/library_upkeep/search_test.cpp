// Search over HTTP against the demo: each kind of hit in the members the client reads, the
// type filter, what is out of reach, and the queries refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

class Search : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }

  JSON hits(const std::string& query) {
    Answer found = sandbox.get("/v1/search?" + query);
    EXPECT_EQ(found.status, 200) << query << ": " << found.text;
    return found.body["data"];
  }

  // "type name" of each hit, whichever member carries them.
  std::vector<std::string> kindsAndNames(const std::string& query) {
    std::vector<std::string> found;
    for (const auto& hit : hits(query)) {
      std::string type = hit.value("itemType", hit.value("type", ""));
      std::string name = hit.value("name", hit.value("title", ""));
      found.push_back(type + " " + name);
    }
    return found;
  }

  TestSandbox sandbox{{}, true};
};

using Found = std::vector<std::string>;

TEST_F(Search, FindsEachKindOfThingTheCallerCanReach) {
  struct Case {
    std::string query;
    Found found;
  } cases[] = {
      {"search=arrival", {"topic Arrival"}},
      {"search=ARR", {"topic Arrival"}},
      {"search=club", {"category Club Picks", "collection Club canon", "space Film Club"}},
      {"search=club&type=space", {"space Film Club"}},
      {"search=club&type=collection", {"collection Club canon"}},
      {"search=perfect", {"topic Perfect Days"}},
      {"search=robin", {"person Robin Vale"}},
      {"search=heptapod", {}},                     // a rating's note is not searched
      {"search=childhood", {"topic Past Lives"}},  // a description is
      {"search=moving%20house", {}},               // Robin's private diary
      {"search=sandbox", {}},                      // not oneself
  };
  for (const auto& c : cases) EXPECT_EQ(kindsAndNames(c.query), c.found) << c.query;
}

TEST_F(Search, HitsCarryWhatTheClientShows) {
  JSON arrival = hits("search=arrival")[0];
  EXPECT_EQ(arrival["itemType"], "topic");
  EXPECT_FALSE(arrival["categoryId"].get<std::string>().empty());
  EXPECT_EQ(arrival["contextName"], "Films");
  EXPECT_EQ(arrival["scaleMax"], 10);
  EXPECT_EQ(arrival["latestRating"], JSON({{"score", 9.5}}));

  JSON dune = hits("search=dune")[0];
  EXPECT_EQ(dune["name"], "Dune: Part Two");
  EXPECT_FALSE(dune.contains("latestRating"));  // planned, never rated

  JSON perfect = hits("search=perfect%20days")[0];
  EXPECT_EQ(perfect["contextName"], "Club Picks (Film Club)");
  JSON picks = hits("search=picks&type=category")[0];
  EXPECT_EQ(picks["contextName"], "Film Club");
  JSON robin = hits("search=vale")[0];
  EXPECT_EQ(robin["type"], "person");
  EXPECT_EQ(robin["id"], "robin");
  EXPECT_EQ(robin["contextName"], "@robin");
  JSON canon = hits("search=canon")[0];
  EXPECT_EQ(canon["title"], "Club canon");
  EXPECT_FALSE(canon.contains("name"));
}

TEST_F(Search, ClosestMatchesComeFirst) {
  Found found = kindsAndNames("search=books");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), "category Books");
}

// In a library of thousands of topics the topics found are read one closeness after the other,
// from the names in their order or from the full-text index by how many there are: the same twenty
// as sorting every topic by closeness and name would give, for queries found by many and by few.
TEST(SearchAtScale, TheTopicsFoundAreTheClosestByNameWhicheverWayTheyAreRead) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.seedBench(2500));
  sandbox.signIn();
  Answer categories = sandbox.get("/v1/categories");
  std::string films = idNamed(categories.body["data"], "Films");
  ASSERT_FALSE(films.empty()) << categories.text;
  std::vector<std::string> names;  // in the order they were added, which is that of their ids
  for (int page = 25; page >= 1; --page) {
    JSON list =
        sandbox.get("/v1/categories/" + films + "/topics?per_page=100&page=" + std::to_string(page)).body;
    for (auto topic = list["data"].rbegin(); topic != list["data"].rend(); ++topic)
      names.push_back((*topic)["name"]);
  }
  ASSERT_EQ(names.size(), 2500u);
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (std::string query : {"harbour", "harbour 1", "silent harbour 1", "ild harbour 12", "wild harbour 12",
                            "er 24", "2", "zz"}) {
    std::vector<std::tuple<int, std::string, size_t>> ranked;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string key = lower(names[i]);
      size_t at = key.find(query);
      if (at == std::string::npos) continue;
      ranked.emplace_back(key == query ? 0 : at == 0 ? 1 : 2, key, i);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> expected;
    for (size_t i = 0; i < ranked.size() && i < 20; ++i) expected.push_back(names[std::get<2>(ranked[i])]);
    std::vector<std::string> found;
    std::string escaped;
    for (char c : query) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    Answer answer = sandbox.get("/v1/search?type=topic&search=" + escaped);
    EXPECT_EQ(answer.status, 200) << answer.text;
    for (const auto& hit : answer.body["data"]) {
      found.push_back(hit["name"]);
    }
    EXPECT_EQ(found, expected) << query;
  }
}

TEST_F(Search, QueriesThatCannotBeAnsweredAreRefused) {
  const std::vector<std::string> wrong = {"", "search=", "search=%20%20", "search=x&type=film",
                                          "search=" + std::string(201, 'a')};
  for (const auto& query : wrong) {
    Answer refused = sandbox.get("/v1/search?" + query);
    EXPECT_EQ(refused.status, 422) << query;
  }
  EXPECT_EQ(sandbox.send("GET", "/v1/search?search=arrival", nullptr, "").status, 401);
}

}  // namespace
}  // namespace plovrin::sandbox
