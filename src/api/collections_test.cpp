// The collection endpoints against a scripted service: routes and bodies, the two shapes of a
// collection with its topics, the form's routes, and the records' JSON.
#include "api/collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "support/client_testing.h"
#include "support/json_text.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Gives each test its own service and a client that sends the token "tok". The service is declared
// first because clientFor() reads its url, and so it is also destroyed after the client.
class CollectionsTest : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

TEST_F(CollectionsTest, RoutesAndBodies) {
  // A row holds a name, the call, then the method, path, query and body expected. done() reduces
  // the differing result types to a Status so that the calls fit one table. Ids with a slash or a
  // space show the escaping: "s/1" must arrive as s%2F1 and not as two segments.
  const std::vector<RouteCase> cases = {
      {"own list", [](Client& c) { return done(Collections(c, kCtx, {.Search = "best", .Page = 3})); }, "GET",
       "/v1/collections", "page=3&search=best", ""},
      {"a space's list", [](Client& c) { return done(SpaceCollections(c, kCtx, "s/1", {})); }, "GET",
       "/v1/spaces/s%2F1/collections", "", ""},
      {"one collection", [](Client& c) { return done(CollectionTopics(c, kCtx, "best of/2024")); }, "GET",
       "/v1/collections/best%20of%2F2024", "", ""},
      {"edit form, the space not used", [](Client& c) { return done(CollectionForm(c, kCtx, "best", "s1")); },
       "GET", "/v1/collections/best/edit", "", ""},
      {"create form", [](Client& c) { return done(CollectionForm(c, kCtx, "", "")); }, "GET",
       "/v1/collections/create", "", ""},
      {"create form in a space", [](Client& c) { return done(CollectionForm(c, kCtx, "", "our space&co")); },
       "GET", "/v1/collections/create", "space=our+space%26co", ""},
      {"delete", [](Client& c) { return done(DeleteCollection(c, kCtx, "best")); }, "DELETE",
       "/v1/collections/best", "", ""},
      {"add a topic", [](Client& c) { return done(AddToCollection(c, kCtx, "best", "t/1")); }, "POST",
       "/v1/collections/best/topics", "", R"({"topic_id":"t/1"})"},
      {"remove a topic", [](Client& c) { return done(RemoveFromCollection(c, kCtx, "best", "t/1")); },
       "DELETE", "/v1/collections/best/topics/t%2F1", "", ""},
      {"reorder",
       [](Client& c) {
         // The ids are given out of alphabetical order, so a body that sorted them would not
         // match.
         return done(ReorderCollection(c, kCtx, "best", {"t2", "t1"}));
       },
       "PUT", "/v1/collections/best/topics/order", "", R"({"topic_ids":["t2","t1"]})"},
      {"set tiers",
       [](Client& c) {
         // The tiers must be sent in the order given, since the first one is the top tier.
         return done(SetTiers(c, kCtx, "best", {{"S", "Superb", "#f00"}, {"a", "Good", "#0f0"}}));
       },
       "PUT", "/v1/collections/best/tiers", "",
       R"({"tiers":[{"key":"S","label":"Superb","color":"#f00"},{"key":"a","label":"Good",)"
       R"("color":"#0f0"}]})"},
      {"assign tiers, one in none",
       [](Client& c) {
         // The second topic has no tier: its key must go out as an explicit null rather than be
         // left out, and its position 3 is still sent.
         return done(AssignTiers(c, kCtx, "best", {{"t1", "S", 0}, {"t2", std::nullopt, 3}}));
       },
       "PUT", "/v1/collections/best/tiers/assignments", "",
       R"({"assignments":[{"topic_id":"t1","tier_key":"S","tier_sorting":0},)"
       R"({"topic_id":"t2","tier_key":null,"tier_sorting":3}]})"},
      {"seed tiers", [](Client& c) { return done(SeedTiers(c, kCtx, "best")); }, "POST",
       "/v1/collections/best/tiers/seed", "", ""},
  };
  expectRoutes(service, *client, cases);
}

TEST_F(CollectionsTest, ACollectionIsReadWithItsTopicsFromEitherShape) {
  // `detail` is the complete JSON text of the decoded record, so a row also checks the order of
  // the fields and which of them are left out when empty. The replies also carry numbers as
  // strings: "topicsCount": "1" must be read as 1, and "rating": "7.5" as 7.5.
  struct Case {
    const char* name;
    const char* reply;
    const char* detail;
  } cases[] = {
      {"topics inside the collection; collection wins over data",
       R"({"data": {"id": "other"}, "collection": {"id": "best", "name": "Best", "topicsCount": "1",
           "isSmart": true,
           "visibility": "private", "sortModeValue": "manual", "defaultView": "tiers",
           "tiers": [{"key": "S", "label": "Superb", "color": "#f00"}],
           "topics": [{"id": "t1", "name": "Dune", "rating": null, "tierKey": "S"}]}})",
       R"({"id":"best","name":"Best","topicsCount":1,"isSmart":true,"visibility":"private",)"
       R"("sortModeValue":"manual",)"
       R"("defaultView":"tiers","tiers":[{"key":"S","label":"Superb","color":"#f00"}],)"
       R"("topics":[{"id":"t1","name":"Dune","categoryId":"","categoryName":"","rating":null,"scaleMin":0,)"
       R"("scaleMax":0,"tierKey":"S"}]})"},
      {"topics beside the collection replace those inside; a null member counts as absent",
       R"({"collection": null, "data": {"id": "best", "name": "Best", "topics": [{"id": "old"}]},
           "topics": [{"id": "t2", "name": "Heat", "rating": "7.5"}]})",
       R"({"id":"best","name":"Best","topicsCount":0,"isSmart":false,"visibility":"",)"
       R"("topics":[{"id":"t2","name":"Heat","categoryId":"","categoryName":"","rating":7.5,"scaleMin":0,)"
       R"("scaleMax":0}]})"},
      {"no topics at all give an empty list", R"({"data": {"id": "best", "name": "Best"}, "topics": null})",
       R"({"id":"best","name":"Best","topicsCount":0,"isSmart":false,"visibility":"","topics":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registers the same route again for each row, so the test relies on the newest reply being
    // the one served.
    service.on("GET", "/v1/collections/best", FakeService::json(200, c.reply));
    auto detail = CollectionTopics(*client, kCtx, "best");
    ASSERT_TRUE(detail) << detail.error().message();
    // Compares the record after a full round trip, from the reply into the struct and back to
    // text. A topic without a tier key, as in the second row, prints no "tierKey", while a rating
    // of null is printed.
    EXPECT_EQ(compact(plovrin::toJSON(*detail)), c.detail);
  }
}

TEST_F(CollectionsTest, ACollectionThatDoesNotFitIsADecodingError) {
  // There is no collection in this reply, which is accepted in itself; the failure comes from the
  // number given as a topic's id. The message must lead to the place: the member "topics", index
  // 0, then the field.
  service.on("GET", "/v1/collections/best", FakeService::json(200, R"({"topics": [{"id": 5}]})"));
  auto detail = CollectionTopics(*client, kCtx, "best");
  ASSERT_FALSE(detail);
  EXPECT_EQ(detail.error().message(),
            "unexpected response from the API (status 200, not the JSON expected): topics: [0].id: "
            "expected a string, got a number");

  // An array is valid JSON but has no members to look up, so it must be refused by its type and
  // not read as an empty collection.
  service.on("GET", "/v1/collections/best", FakeService::json(200, R"([])"));
  detail = CollectionTopics(*client, kCtx, "best");
  ASSERT_FALSE(detail);
  EXPECT_EQ(detail.error().message(),
            "unexpected response from the API (status 200, not the JSON expected): expected a JSON object, "
            "got array");
}

TEST_F(CollectionsTest, SaveCollectionSendsTheWholeFormToTheRouteOfItsIds) {
  // The first row gives both ids and expects the space to be ignored. The second has a space in
  // its id, which must arrive as %20. The third has neither and creates a collection outside any
  // space.
  struct Case {
    const char* collection;
    const char* space;
    const char* method;
    const char* path;
  } cases[] = {
      {"best", "s1", "PUT", "/v1/collections/best"},
      {"", "s 1", "POST", "/v1/spaces/s%201/collections"},
      {"", "", "POST", "/v1/collections"},
  };
  // One reply serves all three routes. It holds both "collection" and "data" with different ids,
  // so the check for "best" proves that a save prefers "data", unlike the reading of a collection.
  // The trash item comes from a header and not from the body.
  service.onPrefix("*", "/v1/",
                   FakeService::json(200, R"({"message": "Saved.", "collection": {"id": "old"},
                     "data": {"id": "best", "name": "Best"}})",
                                     {{"Plovrin-Trash-Item", "trash-4"}}));
  // "rules" holds a nested object, to show that the form is sent back whole, including values that
  // SaveCollection does not look into.
  Form form{{"name", "Best"}, {"is_smart", true}, {"rules", parsed(R"({"kept": 1, "min_score": 7})")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto saved = SaveCollection(*client, kCtx, c.collection, c.space, form);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(saved->Value.ID, "best");
    // The reply names no topics, and the list must still print as [] and not disappear.
    EXPECT_EQ(compact(plovrin::toJSON(saved->Value.Topics)), "[]");
    EXPECT_EQ(saved->Outcome.Message, "Saved.");
    EXPECT_EQ(saved->Outcome.TrashItem, "trash-4");
    // Taken after the call, so it is the request this row has just made.
    RecordedRequest got = service.last();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.path, c.path);
    // The body is the form itself, with no member wrapped around it.
    EXPECT_EQ(jsonText(got.body),
              jsonText(R"({"is_smart":true,"name":"Best","rules":{"kept":1,"min_score":7}})"));
  }

  // A reply without a detail gives an empty one, which still prints its topics as [].
  service.on("PUT", "/v1/collections/best", FakeService::json(200, R"({"message": "Saved."})"));
  // The reply registered just above is for this exact route and must win over the prefix used in
  // the loop. It has a message but neither "data" nor "collection", and the save still succeeds.
  auto saved = SaveCollection(*client, kCtx, "best", "", form);
  ASSERT_TRUE(saved) << saved.error().message();
  // The five shared fields print even when empty or zero, while description, sort mode, default
  // view and tiers are left out.
  EXPECT_EQ(compact(plovrin::toJSON(saved->Value)),
            R"({"id":"","name":"","topicsCount":0,"isSmart":false,"visibility":"","topics":[]})");
}

TEST_F(CollectionsTest, ChangesReadTheMessageAndTrashItemAndTolerateABodyThatIsNotJSON) {
  // The two halves of an outcome come from different places: the message from the body, the trash
  // item from the header.
  service.on("DELETE", "/v1/collections/best/topics/t1",
             FakeService::json(200, R"({"message": "Removed."})", {{"Plovrin-Trash-Item", "trash-5"}}));
  auto removed = RemoveFromCollection(*client, kCtx, "best", "t1");
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(removed->Message, "Removed.");
  EXPECT_EQ(removed->TrashItem, "trash-5");

  // AddToCollection passes on the message alone, so there is no trash item to check here.
  service.on("POST", "/v1/collections/best/topics", FakeService::json(200, R"({"message": "Added Dune."})"));
  auto added = AddToCollection(*client, kCtx, "best", "t1");
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(*added, "Added Dune.");

  // With status 200 the call counts as done even though its body cannot be parsed; the result is
  // an empty message and not an error.
  service.on("POST", "/v1/collections/best/topics", FakeService::json(200, "not json"));
  added = AddToCollection(*client, kCtx, "best", "t1");
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(*added, "");
}

TEST_F(CollectionsTest, ListsPickCollectionsBeforeData) {
  // Both members hold a list, and the one under "collections" must be taken although "data" comes
  // first in the text. The count is again a string, "4", to be read as 4.
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "x"}], "collections": [{"id": "best", "isSmart": true,
               "topicsCount": "4"}], "meta": {"current_page": 1, "last_page": 1, "total": 1}})"));
  auto got = Collections(*client, kCtx, {});
  ASSERT_TRUE(got) << got.error().message();
  // One item shows that the two lists were not joined; asserted first because the next check reads
  // Items[0].
  ASSERT_EQ(got->Items.size(), 1u);
  EXPECT_EQ(compact(plovrin::toJSON(got->Items[0])),
            R"({"id":"best","name":"","topicsCount":4,"isSmart":true,"visibility":""})");
  // Page 1 of 1 leaves nothing further to fetch.
  EXPECT_FALSE(got->Page.HasMore());
}

}  // namespace
}  // namespace plovrin::api
