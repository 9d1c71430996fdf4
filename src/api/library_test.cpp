// The library endpoints against a scripted service: routes and bodies, the folding of the two
// generations of topic and rating replies, reading a topic of a space's category, saving a topic
// as a form with a cover, and the records' JSON.
#include "api/library.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/library_wire.h"
#include "api/service_error.h"
#include "support/client_testing.h"
#include "support/json_text.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// ---- records ----

TEST(LibraryRecords, EmptyMembersFollowTheirRule) {
  // Numbers at 0 and an empty visibility are still written; description, icon, color, kind and
  // spaceId are the ones that disappear. The empty dimensions list stays as [], unlike the one in
  // TopicDetail below.
  EXPECT_EQ(
      compact(plovrin::toJSON(CategoryDetail{})),
      R"({"id":"","name":"","topicsCount":0,"scaleMin":0,"scaleMax":0,"visibility":"","dimensions":[]})");
  // An unrated topic keeps "rating":null so that readers can tell it from a score of 0, while
  // status and tierKey vanish when they have no value.
  EXPECT_EQ(
      compact(plovrin::toJSON(Topic{})),
      R"({"id":"","name":"","categoryId":"","categoryName":"","rating":null,"scaleMin":0,"scaleMax":0})");
  // The two lists of a topic differ: empty ratings are written as [], empty dimensions are left
  // out.
  EXPECT_EQ(compact(plovrin::toJSON(TopicDetail{})),
            R"({"id":"","name":"","categoryId":"","scaleMin":0,"scaleMax":0,"canRate":false,"ratings":[]})");
  // The score is a double and prints as 0.0, where the int members above print 0. Date and notes
  // stay as null, but userName and dimensions go.
  EXPECT_EQ(compact(plovrin::toJSON(Rating{})), R"({"id":"","score":0.0,"experiencedAt":null,"notes":null})");
  // None of the tracking members is marked as left out when empty, so an empty Tracking still
  // shows all six keys.
  EXPECT_EQ(
      compact(plovrin::toJSON(Tracking{})),
      R"({"status":null,"progressCurrent":null,"progressTotal":null,"progressUnit":null,"startedAt":null,)"
      R"("finishedAt":null})");
}

TEST(LibraryRecords, CategoryDetailKeepsTheCategoryMembersAtTheSameLevel) {
  // Counts and weights may arrive as texts: "12" is read as 12 and "3" as 3. The empty description
  // and the null color are both gone when the record is written again.
  auto detail = fromJSON<CategoryDetail>(parsed(R"({
    "id": "films-k7qm2x", "name": "Films", "description": "", "icon": "film", "color": null,
    "topicsCount": "12", "scaleMin": 1, "scaleMax": 10, "visibility": "private", "spaceId": "s-1",
    "dimensions": [{"id": "d1", "name": "Story", "weight": "3"}]})"));
  // The streamed error() is evaluated only when the assertion fails, so it is not asked of a good
  // result. ASSERT, unlike EXPECT, also leaves the test before detail is dereferenced.
  ASSERT_TRUE(detail) << detail.error().message();
  EXPECT_EQ(detail->TopicsCount, 12);
  EXPECT_EQ(compact(plovrin::toJSON(*detail)),
            R"({"id":"films-k7qm2x","name":"Films","icon":"film","topicsCount":12,"scaleMin":1,)"
            R"("scaleMax":10,"visibility":"private","spaceId":"s-1",)"
            R"("dimensions":[{"id":"d1","name":"Story","description":null,"weight":3}]})");
  // The plain category of a list leaves the dimensions out altogether.
  const Category& plain = *detail;
  // The same object is written through a reference to its base. The static type picks the field
  // table, so code that holds a Category reference loses the dimensions.
  EXPECT_EQ(compact(plovrin::toJSON(plain)).find("dimensions"), std::string::npos);
}

TEST(RatingInputBody, CarriesDateAndNotesAndExactlyOneKindOfScore) {
  // The expected bodies list their keys alphabetically because body() and the dimension scores are
  // both std::map: story is given before acting below, yet acting comes out first.
  struct Case {
    const char* name;
    RatingInput input;
    const char* body;
  } cases[] = {
      {"score only",
       {8.5, std::nullopt, "", {}},
       R"({"experienced_at":null,"notes":null,"overall_score":8.5})"},
      {"date and notes kept untrimmed",
       {7, "2024-05-01", "  seen twice ", {}},
       R"({"experienced_at":"2024-05-01","notes":"  seen twice ","overall_score":7.0})"},
      {"blank notes are null",
       {7, std::nullopt, " \t\n", {}},
       R"({"experienced_at":null,"notes":null,"overall_score":7.0})"},
      {"dimension scores replace the overall score",
       {9, std::nullopt, "", {{"story", 8.5}, {"acting", 6}}},
       R"({"dimension_ratings":{"acting":6.0,"story":8.5},"experienced_at":null,"notes":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole text also catches a key too many, such as an overall score sent along
    // with dimension scores.
    EXPECT_EQ(compact(plovrin::toJSON(c.input.body())), c.body);
  }
}

// ---- folding ----

TopicDetail folded(std::string_view reply) {
  // Decodes the reply into its raw shape first, then folds it, the two steps a topic read has to
  // pass through.
  auto raw = fromJSON<topicReply>(parsed(reply));
  // This has to be EXPECT: ASSERT returns without a value and cannot be used in a function that
  // returns a TopicDetail.
  EXPECT_TRUE(raw) << raw.error().message();
  // detail() is called on an rvalue, so raw is used up here. A reply that failed to decode gives
  // an empty TopicDetail, and the caller's comparison goes on without touching a missing value.
  return raw ? std::move(*raw).detail() : TopicDetail{};
}

// The cases also fix the fallbacks. A missing scaleMin becomes 1, but a given 0 stays 0; a missing
// scaleMax becomes 0. The topic's own categoryId ("films", "c2") beats the id of the category
// beside it, which serves only when the topic has none, as in the first case. An empty category
// name is left out of the result.
TEST(TopicFolding, ScaleAndWrapperRules) {
  struct Case {
    const char* name;
    const char* reply;
    const char* detail;
  } cases[] = {
      {"neither topic nor data: an empty topic named after the category",
       R"({"category": {"id": "films-k7qm2x", "name": "Films"}})",
       R"({"id":"","name":"","categoryId":"films-k7qm2x","categoryName":"Films","scaleMin":1,"scaleMax":0,)"
       R"("canRate":false,"ratings":[]})"},
      {"topic wins over data; scale 0 gives scaleMax; scaleMin 0 kept",
       R"({"category": {"id": "c", "name": "Films"},
           "topic": {"id": "t1", "name": "Past Lives", "categoryId": "films", "scale": 0, "scaleMax": 10,
            "scaleMin": 0},
           "data": {"id": "t2", "name": "Other"}})",
       R"({"id":"t1","name":"Past Lives","categoryId":"films","categoryName":"Films","scaleMin":0,)"
       R"("scaleMax":10,"canRate":false,"ratings":[]})"},
      {"scale wins over scaleMax; the reply's canRate and space win; description trimmed",
       R"({"category": {"id": "c", "name": ""}, "space": {"id": "space-1"}, "canRate": true,
           "data": {"id": "t2", "name": "Dune", "description": "  A desert.\n", "categoryId": "c2",
            "scale": 5,
                    "scaleMax": 10, "canRate": false, "visibility": "friends", "coverUrl": "https://x/c.jpg",
                    "work": {"id": "w1", "kind": "book", "title": "Dune", "year": "1965"},
                    "tracking": {"status": "finished", "progressCurrent": "12"}}})",
       R"({"id":"t2","name":"Dune","description":"A desert.","categoryId":"c2","scaleMin":1,"scaleMax":5,)"
       R"("visibility":"friends","coverUrl":"https://x/c.jpg","work":{"id":"w1","kind":"book",)"
       R"("title":"Dune","year":1965},)"
       R"("tracking":{"status":"finished","progressCurrent":12.0,"progressTotal":null,"progressUnit":null,)"
       R"("startedAt":null,"finishedAt":null},)"
       R"("spaceId":"space-1","canRate":true,"ratings":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text is the complete record, so a change in key order or in what is left out
    // fails here as well as a change in folding.
    EXPECT_EQ(compact(plovrin::toJSON(folded(c.reply))), c.detail);
  }
}

// Keys of both generations may stand in one rating, and the cases show which one counts. A date
// keeps its first ten characters: "2024-05-01T20:15:00Z" becomes "2024-05-01", and "2024-05",
// being shorter, is unchanged. An empty dimensionRatings list counts as absent, so dimensions is
// used instead.
TEST(RatingFolding, NewerKeysWinAndTimeStampsBecomeDates) {
  struct Case {
    const char* name;
    const char* rating;
    const char* folded;
  } cases[] = {
      {"overallScoreValue wins over score", R"({"id": "r1", "overallScoreValue": 7.5, "score": 8})",
       R"({"id":"r1","score":7.5,"experiencedAt":null,"notes":null})"},
      {"score when there is no overallScoreValue; numbers as texts", R"({"id": "r1", "score": "8.5"})",
       R"({"id":"r1","score":8.5,"experiencedAt":null,"notes":null})"},
      {"neither score gives 0", R"({"id": "r1", "userName": "mara"})",
       R"({"id":"r1","score":0.0,"experiencedAt":null,"notes":null,"userName":"mara"})"},
      {"a time stamp is cut to its date",
       R"({"id": "r1", "experiencedAt": "2024-05-01T20:15:00Z", "notes": "ok"})",
       R"({"id":"r1","score":0.0,"experiencedAt":"2024-05-01","notes":"ok"})"},
      {"a short date stays", R"({"id": "r1", "experiencedAt": "2024-05"})",
       R"({"id":"r1","score":0.0,"experiencedAt":"2024-05","notes":null})"},
      {"empty dimensionRatings gives way to dimensions",
       R"({"id": "r1", "dimensionRatings": [], "dimensions": [{"id": "d1", "name": "Story", "score": 9}]})",
       R"({"id":"r1","score":0.0,"experiencedAt":null,"notes":null,"dimensions":[{"id":"d1","name":"Story",)"
       R"("score":9.0}]})"},
      {"dimensionRatings win when they have entries",
       R"({"id": "r1", "dimensionRatings": [{"id": "d2", "name": "Acting", "score": 6}],
           "dimensions": [{"id": "d1", "name": "Story", "score": 9}]})",
       R"({"id":"r1","score":0.0,"experiencedAt":null,"notes":null,"dimensions":[{"id":"d2","name":"Acting",)"
       R"("score":6.0}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto raw = fromJSON<wireRating>(parsed(c.rating));
    // A decoding failure ends the whole table, not just this row, since ASSERT returns from the
    // test. SCOPED_TRACE adds the name of the row to the failure.
    ASSERT_TRUE(raw) << raw.error().message();
    // rating() consumes the raw value, so raw must not be read after this line.
    EXPECT_EQ(compact(plovrin::toJSON(std::move(*raw).rating())), c.folded);
  }
}

// ---- requests ----

class LibraryTest : public ::testing::Test {
 public:
  // Must be declared before client: members are built in this order and destroyed in reverse, so
  // the service exists when the client is made for it and outlives the client. Each test gets a
  // fresh fixture, and with it a service without routes or recorded requests.
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

TEST_F(LibraryTest, RoutesAndBodiesOfTheSimpleOperations) {
  // A row gives a name, the call, and the method, path, query and body expected of it. Ids with a
  // space or slash show the two escapings: in a path a space is %20 and a slash %2F, while in the
  // query a space is "+". The edit form row passes a space id too, and it does not appear in the
  // request because the category id decides.
  const std::vector<RouteCase> cases = {
      {"categories with a list query",
       [](Client& c) {
         // The expected query is in alphabetical order with the filter mixed in, so "kind" comes
         // first although Filters is set last here.
         return done(Categories(
             c, kCtx, {.Search = "films", .Sort = "name", .Page = 2, .Filters = {{"kind", {"movie"}}}}));
       },
       "GET", "/v1/categories", "kind=movie&page=2&search=films&sort=name", ""},
      {"first page sends no query", [](Client& c) { return done(Categories(c, kCtx, {})); }, "GET",
       "/v1/categories", "", ""},
      {"a space's categories", [](Client& c) { return done(SpaceCategories(c, kCtx, "our space", {})); },
       "GET", "/v1/spaces/our%20space/categories", "", ""},
      {"one category", [](Client& c) { return done(GetCategory(c, kCtx, "a/b")); }, "GET",
       "/v1/categories/a%2Fb", "", ""},
      {"edit form", [](Client& c) { return done(CategoryForm(c, kCtx, "films", "space-1")); }, "GET",
       "/v1/categories/films/edit", "", ""},
      {"create form in a space", [](Client& c) { return done(CategoryForm(c, kCtx, "", "space 1")); }, "GET",
       "/v1/categories/create", "space=space+1", ""},
      {"create form", [](Client& c) { return done(CategoryForm(c, kCtx, "", "")); }, "GET",
       "/v1/categories/create", "", ""},
      {"delete category", [](Client& c) { return done(DeleteCategory(c, kCtx, "films")); }, "DELETE",
       "/v1/categories/films", "", ""},
      {"duplicates", [](Client& c) { return done(Duplicates(c, kCtx, "films")); }, "GET",
       "/v1/categories/films/duplicates", "", ""},
      {"topics", [](Client& c) { return done(Topics(c, kCtx, "fi lms", {.Search = "past"})); }, "GET",
       "/v1/categories/fi%20lms/topics", "search=past", ""},
      {"move topic", [](Client& c) { return done(MoveTopic(c, kCtx, "films", "t/1", "books")); }, "PUT",
       "/v1/categories/films/topics/t%2F1/move", "", R"({"category_id":"books"})"},
      {"delete topic", [](Client& c) { return done(DeleteTopic(c, kCtx, "films", "t 1")); }, "DELETE",
       "/v1/categories/films/topics/t%201", "", ""},
      {"rate",
       [](Client& c) {
         // The empty notes of the input turn up as null in the expected body, not as "".
         return done(Rate(c, kCtx, "films", "t1", {8.5, "2024-05-01", "", {}}));
       },
       "POST", "/v1/categories/films/topics/t1/ratings", "",
       R"({"experienced_at":"2024-05-01","notes":null,"overall_score":8.5})"},
      {"update rating",
       [](Client& c) {
         // No date is given, so the body carries an explicit null, which clears a date the rating
         // had before.
         return done(UpdateRating(c, kCtx, "films", "t1", "r/1", {6, std::nullopt, "meh", {}}));
       },
       "PUT", "/v1/categories/films/topics/t1/ratings/r%2F1", "",
       R"({"experienced_at":null,"notes":"meh","overall_score":6.0})"},
      {"delete rating", [](Client& c) { return done(DeleteRating(c, kCtx, "films", "t1", "r1")); }, "DELETE",
       "/v1/categories/films/topics/t1/ratings/r1", "", ""},
  };
  // All rows share one client and one service, so a row must not rely on state left by another.
  expectRoutes(service, *client, cases);
}

TEST_F(LibraryTest, ListsReadTheirItemKeysAndPages) {
  // The reply holds two lists on purpose: the items must come from "categories", and the "x" under
  // "data" must be ignored. The page information is under "pagination" with camel case keys.
  service.on(
      "GET", "/v1/categories",
      FakeService::json(200, R"({"data": [{"id": "x"}], "categories": [{"id": "films-k7qm2x", "name": "Films",
               "topicsCount": "3", "scaleMin": 1, "scaleMax": 10, "visibility": "private"}],
               "pagination": {"currentPage": 1, "lastPage": 2, "total": 11}})"));
  // Here the items are under "data" and the page information is under "meta" with snake case keys,
  // the other form a list reply can take.
  service.on(
      "GET", "/v1/categories/films/topics",
      FakeService::json(200, R"({"data": [{"id": "t1", "name": "Dune", "rating": "8.5", "status": "planned"}],
               "meta": {"current_page": 2, "last_page": 2, "total": 1}})"));

  auto categories = Categories(*client, kCtx, {});
  ASSERT_TRUE(categories) << categories.error().message();
  // Stops the test if the list is empty, because the next lines index its first item.
  ASSERT_EQ(categories->Items.size(), 1u);
  EXPECT_EQ(categories->Items[0].ID, "films-k7qm2x");
  EXPECT_EQ(categories->Items[0].TopicsCount, 3);
  // Page 1 of 2, so there is more to fetch.
  EXPECT_TRUE(categories->Page.HasMore());

  auto topics = Topics(*client, kCtx, "films", {});
  ASSERT_TRUE(topics) << topics.error().message();
  ASSERT_EQ(topics->Items.size(), 1u);
  // Rating is an optional; comparing it with a plain number also fails when it has no value.
  EXPECT_EQ(topics->Items[0].Rating, 8.5);
  EXPECT_EQ(topics->Items[0].Status, "planned");
  // Read from "current_page" in "meta", whereas the first list had "currentPage" in "pagination".
  EXPECT_EQ(topics->Page.Current, 2);
}

TEST_F(LibraryTest, CategoryAndDuplicatesPickTheirMembers) {
  // A null "category" counts as missing, so the category is taken from "data".
  service.on("GET", "/v1/categories/films",
             FakeService::json(200, R"({"category": null, "data": {"id": "films", "name": "Films"}})"));
  // The replies are given out in order, null first and one group second, so the two Duplicates
  // calls below cannot change places.
  service.onSequence("GET", "/v1/categories/films/duplicates",
                     {FakeService::json(200, R"({"data": null})"),
                      FakeService::json(200, R"({"data": [{"reason": "same name", "topics": [
                         {"id": "t1", "name": "Dune", "ratingsCount": "2", "likelyDuplicate": true}]}]})")});

  auto category = GetCategory(*client, kCtx, "films");
  ASSERT_TRUE(category) << category.error().message();
  EXPECT_EQ(category->Name, "Films");
  // The reply has no "dimensions" key at all; that reads as an empty list and is not an error.
  EXPECT_TRUE(category->Dimensions.empty());

  auto none = Duplicates(*client, kCtx, "films");
  ASSERT_TRUE(none) << none.error().message();
  // A null "data" is a success with no groups, and prints as [] rather than null.
  EXPECT_EQ(compact(plovrin::toJSON(*none)), "[]");
  auto groups = Duplicates(*client, kCtx, "films");
  ASSERT_TRUE(groups) << groups.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*groups)),
            R"([{"reason":"same name","topics":[{"id":"t1","name":"Dune","ratingsCount":2,)"
            R"("likelyDuplicate":true}]}])");
}

TEST_F(LibraryTest, SaveCategorySendsTheWholeFormToTheRouteOfItsIds) {
  // With a category id the form goes to that category by PUT and the space id is ignored, as in
  // the first row. Without one, the space id decides between the two POST routes.
  struct Case {
    const char* category;
    const char* space;
    const char* method;
    const char* path;
  } cases[] = {
      {"films", "space-1", "PUT", "/v1/categories/films"},
      {"", "space 1", "POST", "/v1/spaces/space%201/categories"},
      {"", "", "POST", "/v1/categories"},
  };
  // One reply serves all three routes, whatever the method. It names a category under both
  // "category" and "data"; the one under "data" must win, hence the id "old" as a decoy.
  service.onPrefix("*", "/v1/",
                   FakeService::json(200, R"({"message": "Saved.", "category": {"id": "old"},
                     "data": {"id": "films", "name": "Movies"}})",
                                     {{"Plovrin-Trash-Item", "trash-9"}}));
  // Holds a text, a number and a nested list, to show that the values reach the body with their
  // JSON types and not as texts.
  Form form{{"name", "Movies"}, {"scale", 10}, {"dimensions", parsed(R"([{"name": "Story"}])")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto saved = SaveCategory(*client, kCtx, c.category, c.space, form);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(saved->Value.ID, "films");
    // The reply has no dimensions, and the saved category still prints an empty list.
    EXPECT_EQ(compact(plovrin::toJSON(saved->Value.Dimensions)), "[]");
    EXPECT_EQ(saved->Outcome.Message, "Saved.");
    // The trash item comes from the reply's header, while the message comes from its body.
    EXPECT_EQ(saved->Outcome.TrashItem, "trash-9");
    // Taken inside the loop, right after the save, so that it is the request of this row.
    RecordedRequest got = service.last();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(jsonText(got.body),
              jsonText(R"({"dimensions":[{"name":"Story"}],"name":"Movies","scale":10})"));
  }
}

// ---- reading one topic ----

constexpr const char* kTopicReplyBody = R"({"category": {"id": "films", "name": "Films"},
  "space": {"id": "space-1"},
  "topic": {"id": "t1", "name": "Past Lives", "categoryId": "films", "scale": 10, "canRate": true,
            "ratings": [{"id": "r2", "overallScoreValue": "8.5", "experiencedAt": "2024-06-01T10:00:00Z"},
                        {"id": "r1", "score": 7}]}})";

TEST_F(LibraryTest, ReadsATopicWithItsRatingsFolded) {
  // The first rating in this reply uses the newer keys with the score as a text, the second the
  // older "score"; both must end up in the same shape and in the order of the reply.
  service.on("GET", "/v1/categories/films/topics/t1", FakeService::json(200, kTopicReplyBody));
  auto topic = GetTopic(*client, kCtx, "films", "t1");
  ASSERT_TRUE(topic) << topic.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*topic)),
            R"({"id":"t1","name":"Past Lives","categoryId":"films","categoryName":"Films","scaleMin":1,)"
            R"("scaleMax":10,)"
            R"("spaceId":"space-1","canRate":true,"ratings":[)"
            R"({"id":"r2","score":8.5,"experiencedAt":"2024-06-01","notes":null},)"
            R"({"id":"r1","score":7.0,"experiencedAt":null,"notes":null}]})");
  // When the first answer is good, neither the category is read nor the topic asked for again.
  EXPECT_EQ(service.count(), 1u);
}

TEST_F(LibraryTest, ATopicOfASpacesCategoryIsAskedForAgainWithTheSpace) {
  // The same path gives 404 without the space and the topic with it, so only a second request
  // carrying the right space can succeed.
  service.on("GET", "/v1/categories/films/topics/t1", [](const RecordedRequest& request) {
    // queryValue gives the decoded value, "space 1"; the raw query checked at the end of the test
    // has it as "space+1".
    if (request.queryValue("space") == "space 1") return FakeService::json(200, kTopicReplyBody);
    return FakeService::json(404, R"({"message": "No such topic."})");
  });
  // This read supplies the space id for the second attempt.
  service.on("GET", "/v1/categories/films",
             FakeService::json(200, R"({"data": {"id": "films", "name": "Films", "spaceId": "space 1"}})"));

  auto topic = GetTopic(*client, kCtx, "films", "t1");
  ASSERT_TRUE(topic) << topic.error().message();
  EXPECT_EQ(topic->Name, "Past Lives");
  auto requests = service.requests();
  // Topic, category, then the topic with its space. It is an ASSERT because the lines below index
  // the three requests.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].rawQuery, "");
  EXPECT_EQ(requests[1].path, "/v1/categories/films");
  EXPECT_EQ(requests[2].rawQuery, "space=space+1");
}

TEST_F(LibraryTest, TheFirstNotFoundStandsWhenTheSpaceCannotHelp) {
  // In both rows the second request is the read of the category, and no third follows, because no
  // space id came out of it.
  struct Case {
    const char* name;
    FakeReply category;
    size_t requests;
    int status;
    const char* message;
  } cases[] = {
      {"category without a space", FakeService::json(200, R"({"data": {"id": "films"}})"), 2, 404,
       "No such topic."},
      {"category that cannot be read", FakeService::json(500, R"({"message": "Broken."})"), 2, 404,
       "No such topic."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Routes and the request log are cleared for each row; otherwise the count of the second row
    // would include the two requests of the first.
    service.clearRoutes();
    service.clearRequests();
    service.on("GET", "/v1/categories/films/topics/t1",
               FakeService::json(404, R"({"message": "No such topic."})"));
    service.on("GET", "/v1/categories/films", c.category);
    auto topic = GetTopic(*client, kCtx, "films", "t1");
    ASSERT_FALSE(topic);
    EXPECT_EQ(topic.error().message(), c.message);
    // Checks the status as well as the text. In the second row the category answers 500, and that
    // error must not replace the 404 of the topic.
    EXPECT_NE(serviceErrorWithStatus(topic.error(), c.status), nullptr);
    EXPECT_EQ(service.count(), c.requests);
  }

  // A second 404, with the space, is what is returned then.
  service.clearRoutes();
  // An empty query marks the first attempt, so the message tells which of the two 404 answers was
  // returned.
  service.on("GET", "/v1/categories/films/topics/t1", [](const RecordedRequest& request) {
    return FakeService::json(
        404, request.rawQuery.empty() ? R"({"message": "first"})" : R"({"message": "second"})");
  });
  // The space id alone is enough here; the rest of the category is left out of the reply.
  service.on("GET", "/v1/categories/films", FakeService::json(200, R"({"data": {"spaceId": "s"}})"));
  auto topic = GetTopic(*client, kCtx, "films", "t1");
  ASSERT_FALSE(topic);
  EXPECT_EQ(topic.error().message(), "second");

  // Any other failure is not retried.
  service.clearRoutes();
  // The reads above were counted too, so the log is emptied before the single request of this part
  // is checked.
  service.clearRequests();
  // A 403 must not lead to a read of the category, which has no route here; one request is
  // expected in all.
  service.on("GET", "/v1/categories/films/topics/t1", FakeService::json(403, R"({"message": "Private."})"));
  topic = GetTopic(*client, kCtx, "films", "t1");
  ASSERT_FALSE(topic);
  EXPECT_EQ(topic.error().message(), "Private.");
  EXPECT_EQ(service.count(), 1u);
}

TEST_F(LibraryTest, AReplyThatDoesNotFitIsADecodingError) {
  // The status is 200, but true is not accepted as a score, although a number written as a text
  // is, as in the folding cases.
  service.on("GET", "/v1/categories/films/topics/t1",
             FakeService::json(200, R"({"topic": {"id": "t1", "ratings": [{"id": "r1", "score": true}]}})"));
  auto topic = GetTopic(*client, kCtx, "films", "t1");
  ASSERT_FALSE(topic);
  // The message ends with the path to the value that did not fit, including the index in the list,
  // so a bad reply can be traced to one field.
  EXPECT_EQ(topic.error().message(),
            "unexpected response from the API (status 200, not the JSON expected): "
            "topic.ratings[0].score: not a number: true");
}

// ---- saving topics ----

constexpr const char* kSavedTopicBody = R"({"message": "Added Dune.", "topic": {"id": "old"},
  "data": {"id": "dune-a1b2c3", "name": "Dune", "scaleMax": 10,
           "ratings": [{"id": "r1", "overallScoreValue": 9, "experiencedAt": "2024-05-01 10:00"}]}})";

TEST_F(LibraryTest, AddTopicSendsItsFieldsAndTheFirstRating) {
  // The reply carries a trash item in its header so that the test can show that AddTopic does not
  // pass it on.
  service.on("POST", "/v1/categories/books/topics",
             FakeService::json(200, kSavedTopicBody, {{"Plovrin-Trash-Item", "trash-1"}}));

  // The score of 0 is not sent, because a dimension score is given.
  RatingInput rating{0, "2024-05-01", "loved it", {{"story", 9}}};
  auto added = AddTopic(*client, kCtx, "books", "Dune", "", "", "finished", std::nullopt, rating);
  ASSERT_TRUE(added) << added.error().message();
  // The rating's keys stand beside the topic's own in one flat object, with "rate_now" true. The
  // empty description is sent as null, while the empty visibility is sent as "".
  EXPECT_EQ(
      jsonText(service.last().body),
      jsonText(R"({"description":null,"dimension_ratings":{"story":9.0},"experienced_at":"2024-05-01",)"
               R"("name":"Dune","notes":"loved it","rate_now":true,"status":"finished","visibility":""})"));
  // The reply also has a "topic" with the id "old". After a save "data" wins, the reverse of
  // reading a topic, where "topic" does.
  EXPECT_EQ(added->Value.ID, "dune-a1b2c3");
  ASSERT_EQ(added->Value.Ratings.size(), 1u);
  EXPECT_EQ(added->Value.Ratings[0].Score, 9);
  // The reply has "2024-05-01 10:00", with a space where others have a T; the time is cut off all
  // the same.
  EXPECT_EQ(added->Value.Ratings[0].ExperiencedAt, "2024-05-01");
  EXPECT_EQ(added->Outcome.Message, "Added Dune.");
  EXPECT_EQ(added->Outcome.TrashItem, "");

  // Without a rating "rate_now" is false and none of the rating's keys are sent, not even as null.
  // The empty status is left out, unlike the empty visibility of the first call.
  added = AddTopic(*client, kCtx, "books", "Dune", "A desert.", "friends", "", std::nullopt, std::nullopt);
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(jsonText(service.last().body),
            jsonText(R"({"description":"A desert.","name":"Dune","rate_now":false,"visibility":"friends"})"));
}

TEST_F(LibraryTest, SaveTopicWithACoverSendsAMultipartForm) {
  service.on("POST", "/v1/categories/books/topics/dune", FakeService::json(200, kSavedTopicBody));

  // One field of each kind, null, true/false, number, text and nested object, because a form has
  // only texts and each kind needs its own spelling there.
  TopicFields fields{
      {"name", "Dune"},          {"description", nullptr},
      {"rate_now", true},        {"overall_score", 8.5},
      {"visibility", "friends"}, {"dimension_ratings", parsed(R"({"story": 9, "acting": 7.5})")}};
  // The length is given because the third byte is zero: built from the literal alone, the string
  // would stop after two bytes. The three escaped bytes and "jpeg" make 7.
  File cover{"cover", "dune.jpg", std::string("\xff\xd8\x00jpeg", 7)};
  auto saved = SaveTopic(*client, kCtx, "books", "dune", fields, cover);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(saved->Value.Name, "Dune");
  EXPECT_EQ(saved->Outcome.Message, "Added Dune.");

  RecordedRequest got = service.last();
  // The id is given, so this is an edit, yet the form is sent by POST; the "_method" part below
  // says that PUT is meant.
  EXPECT_EQ(got.method, "POST");
  std::vector<std::pair<std::string, std::string>> parts;
  // A file part is listed by its file name and a field by its content, so that one list can check
  // the names, values and order of all parts.
  for (const auto& part : got.parts)
    parts.emplace_back(part.name, part.filename.empty() ? part.content : part.filename);
  // The fields come first, in the sorted order of their map, then "_method", then the file. A null
  // becomes an empty text and true becomes "1". A nested object is spread over one part per entry
  // with its key in brackets, as in dimension_ratings[story].
  std::vector<std::pair<std::string, std::string>> expected{
      {"description", ""},
      {"dimension_ratings[acting]", "7.5"},
      {"dimension_ratings[story]", "9"},
      {"name", "Dune"},
      {"overall_score", "8.5"},
      {"rate_now", "1"},
      {"visibility", "friends"},
      {"_method", "PUT"},
      {"cover", "dune.jpg"},
  };
  EXPECT_EQ(parts, expected);
  ASSERT_NE(got.part("cover"), nullptr);
  // Compares all seven bytes, so content cut at the zero byte would be noticed.
  EXPECT_EQ(got.part("cover")->content, std::string("\xff\xd8\x00jpeg", 7));

  // A new topic posts without "_method"; false is "0".
  service.on("POST", "/v1/categories/books/topics", FakeService::json(200, kSavedTopicBody));
  // An empty topic id makes this a new topic.
  saved = SaveTopic(*client, kCtx, "books", "", {{"rate_now", false}}, cover);
  ASSERT_TRUE(saved) << saved.error().message();
  got = service.last();
  // Exactly two parts, the field and the file, which also shows that "_method" is missing.
  ASSERT_EQ(got.parts.size(), 2u);
  EXPECT_EQ(got.parts[0].name, "rate_now");
  EXPECT_EQ(got.parts[0].content, "0");
  EXPECT_EQ(got.parts[1].name, "cover");
}

TEST_F(LibraryTest, SaveTopicWithoutAFileSendsJSONAndKeepsTheTrashItem) {
  // Without a file the edit is a real PUT, and needs no "_method" field.
  service.on("PUT", "/v1/categories/books/topics/dune",
             FakeService::json(200, kSavedTopicBody, {{"Plovrin-Trash-Item", "trash-2"}}));
  auto saved =
      SaveTopic(*client, kCtx, "books", "dune", {{"name", "Dune"}, {"description", nullptr}}, std::nullopt);
  ASSERT_TRUE(saved) << saved.error().message();
  // Fields that were not given are not filled in. The null description stays null here, where the
  // form above had to send it as an empty text.
  EXPECT_EQ(jsonText(service.last().body), jsonText(R"({"description":null,"name":"Dune"})"));
  EXPECT_EQ(saved->Value.ID, "dune-a1b2c3");
  // SaveTopic passes the trash item on; it is AddTopic that leaves it out.
  EXPECT_EQ(saved->Outcome.TrashItem, "trash-2");
}

// ---- ratings ----

TEST_F(LibraryTest, RatingRepliesAreFoldedAndNeverCarryATrashItem) {
  // Each choice has a decoy: "data" must beat "rating" with its id "r0", and overallScoreValue 8.5
  // must beat score 3. The status is 201 here, which counts as success like 200.
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(201, R"({"message": "Rated.", "rating": {"id": "r0"},
               "data": {"id": "r9", "overallScoreValue": "8.5", "score": 3,
                "experiencedAt": "2024-05-01T20:15:00Z",
                        "dimensionRatings": [{"id": "d1", "name": "Story", "score": "9"}]}})",
                               {{"Plovrin-Trash-Item", "trash-3"}}));
  auto rated = Rate(*client, kCtx, "films", "t1", {0, std::nullopt, "", {{"d1", 9}}});
  ASSERT_TRUE(rated) << rated.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(rated->Value)),
            R"({"id":"r9","score":8.5,"experiencedAt":"2024-05-01","notes":null,"dimensions":[{"id":"d1",)"
            R"("name":"Story","score":9.0}]})");
  EXPECT_EQ(rated->Outcome.Message, "Rated.");
  // The header did carry "trash-3", so the empty text shows that Rate leaves it out.
  EXPECT_EQ(rated->Outcome.TrashItem, "");

  // A message that is not a text is ignored; the rating itself must decode.
  service.on("PUT", "/v1/categories/films/topics/t1/ratings/r9",
             FakeService::json(200, R"({"message": 5, "rating": {"id": "r9", "score": 6}})"));
  // This reply has no "data", so the rating is taken from "rating", and its score from the older
  // key.
  auto updated = UpdateRating(*client, kCtx, "films", "t1", "r9", {6, std::nullopt, "", {}});
  ASSERT_TRUE(updated) << updated.error().message();
  EXPECT_EQ(updated->Value.Score, 6);
  EXPECT_EQ(updated->Outcome.Message, "");
}

TEST_F(LibraryTest, DeletionsCarryTheTrashItem) {
  // One route by prefix answers all three deletions, since their paths begin alike.
  service.onPrefix(
      "DELETE", "/v1/categories/",
      FakeService::json(200, R"({"message": "Moved to the trash."})", {{"Plovrin-Trash-Item", "tr-7"}}));
  // The three calls run from left to right while the list is built, so all the deletions have been
  // made before the first check.
  for (auto outcome : {DeleteCategory(*client, kCtx, "films"), DeleteTopic(*client, kCtx, "films", "t1"),
                       DeleteRating(*client, kCtx, "films", "t1", "r1")}) {
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(outcome->Message, "Moved to the trash.");
    // Holds for DeleteRating as well, although making or changing a rating gives no trash item.
    EXPECT_EQ(outcome->TrashItem, "tr-7");
  }
}

}  // namespace
}  // namespace plovrin::api
