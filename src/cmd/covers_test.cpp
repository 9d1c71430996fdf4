// `covers search` against a fake service: the query and kind sent, and what link and cover take,
// in the table, as ids and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Arrival at two sources: one with every member, one without an id or a year.
constexpr const char *kArrivalCovers = R"({"data": [
  {"provider": "tmdb", "kind": "movie", "title": "Arrival", "subtitle": null, "year": 2016,
    "externalId": "329865",
   "imageUrl": "https://image.example.org/arrival.jpg", "sourceUrl": "https://tmdb.example.org/movie/329865"},
  {"provider": "itunes", "kind": "movie", "title": "Arrival 4K",
                     "externalId" : " ", "imageUrl" : "https://itunes.example.org/arrival.png"
},
  {"provider": "openlibrary", "kind": "book", "title": "Stories of Your Life", "year": 2002,
   "imageUrl": "https://covers.example.org/b.jpg"}]
})";

class CoversSearch : public CommandTest {};

TEST_F(CoversSearch, ShowsWhatLinkAndCoverTake) {
  service.on("GET", "/v1/covers/search", FakeService::json(200, kArrivalCovers));
  auto result = run({"covers", "search", "Arrival", "2016", "--kind", "movie"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "SOURCE       ID      KIND   TITLE                 YEAR  IMAGE\n"
            "tmdb         329865  movie  Arrival               2016  https://image.example.org/arrival.jpg\n"
            "itunes       -       movie  Arrival 4K                  https://itunes.example.org/arrival.png\n"
            "openlibrary  -       book   Stories of Your Life  2002  https://covers.example.org/b.jpg\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(service.last().queryValue("q"), "Arrival 2016");
  EXPECT_EQ(service.last().queryValue("kind"), "movie");

  // One line per title, so that a line still names its title when a source gave no id.
  auto ids = run({"cover", "search", "Arrival", "-q"});
  EXPECT_EQ(ids.out, "329865\n \n\n");
  EXPECT_EQ(service.last().query.count("kind"), 0u);

  auto json = run({"--json", "covers", "search", "Arrival"});
  auto printed = nlohmann::json::parse(json.out);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0]["sourceUrl"], "https://tmdb.example.org/movie/329865");
  EXPECT_EQ(printed[2]["externalId"], nullptr);
}

TEST_F(CoversSearch, NothingFoundSaysNothingHere) {
  service.on("GET", "/v1/covers/search", FakeService::json(200, R"({"data": null})"));
  auto plain = run({"covers", "search", "zzz"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  EXPECT_EQ(run({"--json", "covers", "search", "zzz"}).out, "[]\n");
}

TEST_F(CoversSearch, NeedsATitleAndASignIn) {
  auto bare = signedOut({"covers", "search"});
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.err, "Error: requires at least 1 arg(s), only received 0\n" + kUsageHint);
  EXPECT_EQ(signedOut({"covers", "search", "Arrival"}).code, 4);
  auto group = signedOut({"covers"});
  EXPECT_EQ(group.code, 0);
  EXPECT_NE(group.out.find("search"), std::string::npos) << group.out;
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
