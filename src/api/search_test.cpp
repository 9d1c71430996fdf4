// Searching against a scripted service: the queries sent, the folding of the service's hits of
// every kind into one SearchResult, and cover suggestions as the service sends them.
#include "api/search.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// The order of the members matters: the client is made from the service, so the service must be
// built first, and it is destroyed last.
class SearchTest : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// The text must arrive encoded, with a space as "+", "&" as %26 and "=" as %3D, or "a&b=c" would
// split into two parameters. An empty kind leaves its parameter out altogether. Parameters go out
// sorted by name, which is why "kind" stands before "q" in the last case.
TEST_F(SearchTest, QueriesCarryTheTextAndTheKindOnlyWhenGiven) {
  struct Case {
    const char* name;
    bool covers;
    const char* text;
    const char* kind;
    const char* path;
    const char* query;
  } cases[] = {
      {"search of every kind", false, "past lives", "", "/v1/search", "search=past+lives"},
      {"search of one kind", false, "a&b=c", "topic", "/v1/search", "search=a%26b%3Dc&type=topic"},
      {"covers of every kind", true, "Arrival", "", "/v1/covers/search", "q=Arrival"},
      {"covers of one kind", true, "Dune", "book", "/v1/covers/search", "kind=book&q=Dune"},
  };
  // One handler serves both paths, and an empty list is enough, since only the request is looked
  // at.
  service.onPrefix("GET", "/v1/", FakeService::json(200, R"({"data": []})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The service is shared by all cases, and expectOneRequest must see only the request of this
    // one.
    service.clearRequests();
    // The two searches return different types, so done() brings both to a Status that one
    // expression can hold.
    Status status = c.covers ? done(SearchCovers(*client, kCtx, c.text, c.kind))
                             : done(Search(*client, kCtx, c.text, c.kind));
    ASSERT_TRUE(status) << status.error().message();
    expectOneRequest(service, "GET", c.path, c.query, "");
  }
}

// Each case pairs a hit as the service sends it with the SearchResult it must become. Numbers sent
// as text are read as numbers: "10" gives a scaleMax of 10 and "87.5" a score of 87.5. A null
// rating leaves the score out, whereas a rating of 0 keeps it.
TEST_F(SearchTest, HitsAreFoldedIntoOneShape) {
  struct Case {
    const char* name;
    const char* hit;
    const char* printed;
  } cases[] = {
      {"itemType wins over type",
       R"({"itemType": "topic", "type": "movie", "id": "t1", "categoryId": "films", "name": "Arrival"})",
       R"({"type":"topic","id":"t1","categoryId":"films","name":"Arrival"})"},
      {"type when itemType is empty", R"({"itemType": "", "type": "space", "id": "club", "name": "Club"})",
       R"({"type":"space","id":"club","name":"Club"})"},
      {"an empty name takes the title",
       R"({"type": "collection", "id": "c1", "name": "", "title": "Favourites", "description": "Best of.",
           "contextName": "Film club"})",
       R"({"type":"collection","id":"c1","name":"Favourites","detail":"Best of.","context":"Film club"})"},
      {"a rating of 0 is a score",
       R"({"type": "topic", "id": "t2", "name": "Cats", "scaleMax": "10", "latestRating": {"score": 0}})",
       R"({"type":"topic","id":"t2","name":"Cats","score":0,"scaleMax":10})"},
      {"a rating's score as text",
       R"({"type": "topic", "id": "t3", "name": "Heat", "scaleMax": 100, "latestRating": {"score": "87.5"}})",
       R"({"type":"topic","id":"t3","name":"Heat","score":87.5,"scaleMax":100})"},
      {"no rating, no score", R"({"type": "topic", "id": "t4", "name": "Up", "latestRating": null})",
       R"({"type":"topic","id":"t4","name":"Up"})"},
      {"a person", R"({"itemType": "person", "id": "mara", "name": "Mara K."})",
       R"({"type":"person","id":"mara","name":"Mara K."})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the handler again for the same path replaces that of the case before.
    service.on("GET", "/v1/search", FakeService::json(200, std::string(R"({"data": [)") + c.hit + "]}"));
    auto hits = Search(*client, kCtx, "x", "");
    ASSERT_TRUE(hits) << hits.error().message();
    // Stops the case before the first hit is read from a list that might be empty.
    ASSERT_EQ(hits->size(), 1u);
    // In the program's JSON form, where a score of 0 is written 0, in member order.
    EXPECT_EQ(jsonForm(plovrin::toJSON((*hits)[0])), jsonForm(parsed(c.printed)));
  }
}

// The two lists are alternatives and are never joined: the first case has three hits in all but
// gives the 2 under "data". "results" is used only when "data" is null or absent, and a reply with
// neither is a success without hits.
TEST_F(SearchTest, HitsComeFromDataElseResultsAndNothingIsAnEmptyList) {
  struct Case {
    const char* name;
    const char* reply;
    size_t count;
  } cases[] = {
      {"data first", R"({"data": [{"id": "a"}, {"id": "b"}], "results": [{"id": "c"}]})", 2},
      {"results when data is null", R"({"data": null, "results": [{"id": "c"}]})", 1},
      {"neither", R"({})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/search", FakeService::json(200, c.reply));
    auto hits = Search(*client, kCtx, "x", "");
    ASSERT_TRUE(hits) << hits.error().message();
    EXPECT_EQ(hits->size(), c.count);
    // The opening bracket shows that even no hits are printed as a list, not as null.
    EXPECT_EQ(compact(plovrin::toJSON(*hits)).front(), '[');
  }
}

// The year arrives as the text "2016" and is written as a number, and "popularity", which the
// record does not know, is dropped. The first title has no subtitle and the second no year, id or
// page; each of these must still be written, as null.
TEST_F(SearchTest, CoverSuggestionsKeepTheirMembersAndAbsentOnesAreNull) {
  service.on("GET", "/v1/covers/search",
             FakeService::json(200, R"({"data": [{"provider": "tmdb", "kind": "movie", "title": "Arrival",
               "year": "2016", "externalId": "329865", "imageUrl": "https://img.example/a.jpg",
               "sourceUrl": "https://www.themoviedb.org/movie/329865", "popularity": 9.1},
               {"provider": "openlibrary", "kind": "book", "title": "Dune", "subtitle": "Book 1",
               "imageUrl": "https://covers.example/d.jpg"}]})"));
  auto suggestions = SearchCovers(*client, kCtx, "x", "");
  ASSERT_TRUE(suggestions) << suggestions.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*suggestions)),
            R"([{"provider":"tmdb","kind":"movie","title":"Arrival","subtitle":null,"year":2016,)"
            R"("externalId":"329865","imageUrl":"https://img.example/a.jpg",)"
            R"("sourceUrl":"https://www.themoviedb.org/movie/329865"},)"
            R"({"provider":"openlibrary","kind":"book","title":"Dune","subtitle":"Book 1","year":null,)"
            R"("externalId":null,"imageUrl":"https://covers.example/d.jpg","sourceUrl":null}])");

  // A null "data" is read as no suggestions, not as a failure.
  service.on("GET", "/v1/covers/search", FakeService::json(200, R"({"data": null})"));
  suggestions = SearchCovers(*client, kCtx, "x", "");
  ASSERT_TRUE(suggestions) << suggestions.error().message();
  EXPECT_TRUE(suggestions->empty());
}

}  // namespace
}  // namespace plovrin::api
