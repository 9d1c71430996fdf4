// The search command against a fake service: the query sent, the table, the limit in every form,
// and the checks before any request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Five hits of the two shapes the service answers with: "itemType" and "name", or "type" and
// "title".
constexpr const char* kFiveHits = R"({"data": [
  {"itemType": "topic", "type": "x", "id": "past-lives-a8b2c9", "categoryId": "films-k7qm2x",
    "name": "Past Lives",
   "description": "Two childhood friends", "contextName": "Films", "latestRating": {"score": 9},
     "scaleMax": 10},
  {"type": "category", "id": "films-k7qm2x", "title": "Films", "contextName": "Your library"},
  {"itemType": "collection", "id": "favourites-f4v0r1", "name": "Favourites"},
  {"itemType": "space", "id": "film-club-c1c1c1", "name": "Film Club", "description": ""},
  {"itemType": "person", "id": "mara", "name": "Mara", "contextName": "Friend"}]})";

class SearchCommand : public CommandTest {};

// Covers both hit shapes at once. The first hit has itemType "topic" beside type "x", and the row
// says topic, so itemType wins over type when both are present. Film Club has an empty description
// and no contextName, which leaves its IN cell empty.
TEST_F(SearchCommand, SearchesTheWordsAsOneQueryAndShowsWhereEachHitIs) {
  service.on("GET", "/v1/search", FakeService::json(200, kFiveHits));
  auto result = run({"search", "past", "lives"});
  ASSERT_EQ(result.code, 0) << result.err;
  // IN is a hit's detail when it has one, else what it is in (an empty last cell still pads the
  // one before it, as every table does).
  EXPECT_EQ(result.out,
            "TYPE        CATEGORY      ID                 NAME        IN\n"
            "topic       films-k7qm2x  past-lives-a8b2c9  Past Lives  Two childhood friends\n"
            "category                  films-k7qm2x       Films       Your library\n"
            "collection                favourites-f4v0r1  Favourites  \n"
            "space                     film-club-c1c1c1   Film Club   \n"
            "person                    mara               Mara        Friend\n");
  EXPECT_EQ(result.err, "");
  // The two words arrive as two arguments and are joined with one space into a single value.
  EXPECT_EQ(service.last().queryValue("search"), "past lives");
  // An option that was not given adds no parameter, so search is the only one sent.
  EXPECT_EQ(service.last().query.size(), 1u) << service.last().rawQuery;

  auto typed = run({"search", "dune", "-t", "topic", "-q"});
  EXPECT_EQ(typed.code, 0) << typed.err;
  EXPECT_EQ(service.last().queryValue("search"), "dune");
  EXPECT_EQ(service.last().queryValue("type"), "topic");
}

// The same five hits are served to every case, because the limit is applied to the answer after it
// arrives. With 2 the first two hits stay in the service's order, and with 9 all five stay, since
// a limit above the count cuts nothing. The table is built after the cut: for one hit the TYPE
// column is 5 wide plus 2 of padding, while the full list needs 10 plus 2 for "collection".
TEST_F(SearchCommand, LimitCutsTheHitsInEveryForm) {
  service.on("GET", "/v1/search", FakeService::json(200, kFiveHits));
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"search", "e", "-n", "2", "-q"}, "past-lives-a8b2c9\nfilms-k7qm2x\n"},
      {{"search", "e", "--limit", "9", "-q"},
       "past-lives-a8b2c9\nfilms-k7qm2x\nfavourites-f4v0r1\nfilm-club-c1c1c1\nmara\n"},
      {{"search", "e", "--limit", "1"},
       "TYPE   CATEGORY      ID                 NAME        IN\n"
       "topic  films-k7qm2x  past-lives-a8b2c9  Past Lives  Two childhood friends\n"},
      {{"--json", "search", "e", "--limit", "2"},
       jsonText(R"([{"type": "topic", "id": "past-lives-a8b2c9", "categoryId": "films-k7qm2x",
                     "name": "Past Lives", "detail": "Two childhood friends", "context": "Films", "score": 9,
                     "scaleMax": 10},
                    {"type": "category", "id": "films-k7qm2x", "name": "Films",
                      "context": "Your library"}])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    auto result = run(c.args);
    EXPECT_EQ(result.code, 0) << result.err;
    // The expected JSON went through jsonText when its case was built, so the output has to go
    // through it too before the two can be compared.
    EXPECT_EQ(c.args[0] == "--json" ? jsonText(result.out) : result.out, c.out);
  }
}

// An empty answer is a success. The notice goes to stderr, so a script reading stdout gets nothing
// in the plain form and a valid empty array with --json.
TEST_F(SearchCommand, NoHitsSayNothingHere) {
  service.on("GET", "/v1/search", FakeService::json(200, R"({"data": []})"));
  auto plain = run({"search", "zzz"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  EXPECT_EQ(run({"--json", "search", "zzz"}).out, "[]\n");
}

// Runs signed out, so exit code 2 rather than 4 shows which check came first. A limit of 0 is
// refused only when it is typed: it is also the default, where it means no cut.
TEST_F(SearchCommand, ChecksThatNeedNoServiceComeBeforeTheSignInCheck) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"search", "dune", "--limit", "0"}, "--limit is at least 1"},
      {{"search", "dune", "-n", "-3"}, "--limit is at least 1"},
      {{"search"}, "requires at least 1 arg(s), only received 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // With valid arguments the same signed-out run gets as far as the sign-in check, which has its
  // own exit code.
  EXPECT_EQ(signedOut({"search", "dune"}).code, 4);
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
