// The topic upkeep endpoints against a scripted service: routes and bodies of linking, copying,
// merging, bulk changes and cover removal, the topic folded from their replies, the trash item of
// a merge, and the account of topics a bulk change left alone.
#include "api/topic_upkeep.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/service_error.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Googletest builds a new fixture for each test, so replies and recorded requests do not carry
// over from one test to another.
class TopicUpkeepTest : public ::testing::Test {
 public:
  FakeService service;
  // Declared after service because it is built from it: members are initialised in order of
  // declaration and destroyed in reverse, so the service exists for the client's whole life.
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// Runs each call against one catch-all reply and compares the single request it made. Some ids
// hold characters that would change the route if sent raw: "t/1" must become t%2F1, "t 1" must
// become t%201, and ".." must become %2E%2E, or the path would gain a segment or climb out of the
// topic.
TEST_F(TopicUpkeepTest, RoutesAndBodies) {
  struct Case {
    const char* name;
    // Calls returning different result types share one table because done() reduces each of them
    // to a Status.
    std::function<Status(Client&)> call;
    const char* method;
    const char* path;
    const char* body;  // "" when none is sent
  } cases[] = {
      {"link with every member",
       [](Client& c) {
         return done(LinkWork(
             c, kCtx, "films", "t/1",
             {"tmdb", "329865", "movie", "Arrival", 2016, "https://www.themoviedb.org/movie/329865"}));
       },
       "POST", "/v1/categories/films/topics/t%2F1/work",
       R"({"provider":"tmdb","external_id":"329865","kind":"movie","title":"Arrival","year":2016,)"
       R"("source_url":"https://www.themoviedb.org/movie/329865"})"},
      {"link without a year or address sends neither",
       [](Client& c) {
         // The {} is an absent year and the "" an empty address; both keys must be missing from
         // the body, not sent as null or "".
         return done(LinkWork(c, kCtx, "books", "dune", {"openlibrary", "OL1", "book", "Dune", {}, ""}));
       },
       "POST", "/v1/categories/books/topics/dune/work",
       R"({"provider":"openlibrary","external_id":"OL1","kind":"book","title":"Dune"})"},
      {"unlink", [](Client& c) { return done(UnlinkWork(c, kCtx, "films", "t1")); }, "DELETE",
       "/v1/categories/films/topics/t1/work", ""},
      {"copy into the own library sends only the choice",
       [](Client& c) {
         // The empty space id stands for the user's own library and is left out, as is the id of a
         // topic to join.
         return done(CopyTopic(c, kCtx, "films", "t1", {"", "new", ""}));
       },
       "POST", "/v1/categories/films/topics/t1/copy", R"({"copy_choice":"new"})"},
      {"copy joining a topic of a space",
       [](Client& c) {
         return done(CopyTopic(c, kCtx, "films", "t1", {"club", "existing", "t9"}));
       },
       "POST", "/v1/categories/films/topics/t1/copy",
       R"({"space_id":"club","copy_choice":"existing","existing_topic_id":"t9"})"},
      {"merge without parts", [](Client& c) { return done(MergeTopic(c, kCtx, "t 1", "t2", {})); }, "POST",
       "/v1/topics/t%201/merge", R"({"duplicate_id":"t2"})"},
      {"merge taking parts from the duplicate",
       [](Client& c) {
         // MergeParts is a sorted map, so cover is visited before name whatever the order written
         // here.
         return done(MergeTopic(c, kCtx, "t1", "t2", {{"name", "duplicate"}, {"cover", "duplicate"}}));
       },
       "POST", "/v1/topics/t1/merge", R"({"duplicate_id":"t2","cover":"duplicate","name":"duplicate"})"},
      {"a part cannot rename the duplicate",
       [](Client& c) {
         // The part is dropped without an error: the call succeeds and the body still names t2.
         return done(MergeTopic(c, kCtx, "t1", "t2", {{"duplicate_id", "t3"}}));
       },
       "POST", "/v1/topics/t1/merge", R"({"duplicate_id":"t2"})"},
      {"bulk move",
       [](Client& c) {
         return done(Bulk(c, kCtx, "films", {"move", {"t1", "t2"}, "shows", "", ""}));
       },
       "POST", "/v1/categories/films/topics/bulk",
       R"({"action":"move","topics":["t1","t2"],"category_id":"shows"})"},
      {"bulk collect",
       [](Client& c) {
         return done(Bulk(c, kCtx, "films", {"collect", {"t1"}, "", "favs", ""}));
       },
       "POST", "/v1/categories/films/topics/bulk",
       R"({"action":"collect","topics":["t1"],"collection_id":"favs"})"},
      {"bulk status",
       [](Client& c) {
         // The slash is in the category id this time, since that segment needs escaping just as
         // the topic's does.
         return done(Bulk(c, kCtx, "a/b", {"status", {"t1"}, "", "", "finished"}));
       },
       "POST", "/v1/categories/a%2Fb/topics/bulk",
       R"({"action":"status","topics":["t1"],"status":"finished"})"},
      {"bulk delete",
       [](Client& c) {
         return done(Bulk(c, kCtx, "films", {"delete", {"t1"}, "", "", ""}));
       },
       "POST", "/v1/categories/films/topics/bulk", R"({"action":"delete","topics":["t1"]})"},
      {"remove the cover", [](Client& c) { return done(RemoveCover(c, kCtx, "films", "..")); }, "DELETE",
       "/v1/categories/films/topics/%2E%2E/cover", ""},
  };
  // The reply holds a message and no topic, so the table also shows that calls returning a topic
  // do not fail when the reply lacks one.
  service.onPrefix("*", "/v1/", FakeService::json(200, R"({"message": "Done."})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the request of the case before, since expectOneRequest wants exactly one.
    service.clearRequests();
    auto status = c.call(*client);
    ASSERT_TRUE(status) << status.error().message();
    expectOneRequest(service, c.method, c.path, "", c.body);
  }
}

// Covers two shapes of reply: the copy's topic lies under "data" with its range given as "scale",
// the link's under "topic" with "scaleMax". Both must end up in the same TopicDetail.
TEST_F(TopicUpkeepTest, TopicChangesFoldTheTopicOfTheReply) {
  service.on("POST", "/v1/categories/films/topics/t1/copy",
             FakeService::json(201, R"({"message": "Copied.", "data": {"id": "t7", "name": "Arrival",
               "categoryId": "club-films", "scale": 10, "canRate": true}})",
                               {{"Plovrin-Trash-Item", "tr-1"}}));
  service.on("POST", "/v1/categories/films/topics/t1/work",
             FakeService::json(200, R"({"topic": {"id": "t1", "name": "Arrival", "categoryId": "films",
               "scaleMax": 10, "work": {"id": "w1", "kind": "movie", "title": "Arrival", "year": 2016}}})"));

  auto copied = CopyTopic(*client, kCtx, "films", "t1", {"club", "new", ""});
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_EQ(copied->Value.ID, "t7");
  EXPECT_EQ(copied->Value.CategoryID, "club-films");
  // The reply gives no lower bound; "scale": 10 is read as the range 1 to 10.
  EXPECT_EQ(copied->Value.ScaleMin, 1);
  EXPECT_EQ(copied->Value.ScaleMax, 10);
  EXPECT_EQ(copied->Outcome.Message, "Copied.");
  // The trash item comes from the Plovrin-Trash-Item header, as the body has none.
  EXPECT_EQ(copied->Outcome.TrashItem, "tr-1");

  auto linked = LinkWork(*client, kCtx, "films", "t1", {"tmdb", "329865", "movie", "Arrival", 2016, ""});
  ASSERT_TRUE(linked) << linked.error().message();
  // Work is optional, so it must be known to hold a value before the lines below reach into it.
  ASSERT_TRUE(linked->Value.Work.has_value());
  EXPECT_EQ(linked->Value.Work->Title, "Arrival");
  EXPECT_EQ(linked->Value.Work->Year, 2016);
  // A reply without a message leaves the outcome's empty and is not an error.
  EXPECT_EQ(linked->Outcome.Message, "");
}

// Fixes the order in which MergeTopic looks for the trash item: header first, then body, then
// nothing. The last case has a null id, which must decode to an empty string rather than fail the
// merge.
TEST_F(TopicUpkeepTest, AMergeReportsTheDuplicatesTrashItem) {
  struct Case {
    const char* name;
    const char* header;  // "" when none is sent
    const char* body;
    const char* trashItem;
  } cases[] = {
      {"the header wins over the body", "tr-header", R"({"message": "Merged.", "trashItemId": "tr-body"})",
       "tr-header"},
      {"the body when there is no header", "", R"({"message": "Merged.", "trashItemId": "tr-body"})",
       "tr-body"},
      {"neither", "", R"({"message": "Merged.", "trashItemId": null})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> headers;
    // An empty entry in the table means that no header is sent at all, which differs from sending
    // one with an empty value.
    if (*c.header != '\0') headers.emplace_back("Plovrin-Trash-Item", c.header);
    // The same route is scripted again in each round, and the expectations hold only if the newest
    // reply is the one served.
    service.on("POST", "/v1/topics/t1/merge", FakeService::json(200, c.body, headers));
    auto merged = MergeTopic(*client, kCtx, "t1", "t2", {{"cover", "duplicate"}});
    ASSERT_TRUE(merged) << merged.error().message();
    EXPECT_EQ(merged->Message, "Merged.");
    EXPECT_EQ(merged->TrashItem, c.trashItem);
  }
}

// Checks both what the caller reads and what is printed. A null "error" and a missing one must
// look alike, and a partial success must stay a success with its account in Error.
TEST_F(TopicUpkeepTest, ABulkChangeThatLeftTopicsAloneStillSucceeds) {
  struct Case {
    const char* name;
    const char* body;
    const char* error;
    const char* printed;
  } cases[] = {
      {"error is null", R"({"message": "Moved 2 topics.", "error": null})", "",
       R"({"message":"Moved 2 topics."})"},
      {"no error member", R"({"message": "Moved 2 topics."})", "", R"({"message":"Moved 2 topics."})"},
      {"topics left alone", R"({"message": "Moved 1 topic.", "error": "t2: already in that category"})",
       "t2: already in that category",
       R"({"message":"Moved 1 topic.","trashItem":"tr-3","error":"t2: already in that category"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> headers;
    // Only the case with topics left alone sends a trash item, so the table shows "trashItem" both
    // left out and printed.
    if (*c.error != '\0') headers.emplace_back("Plovrin-Trash-Item", "tr-3");
    service.on("POST", "/v1/categories/films/topics/bulk", FakeService::json(200, c.body, headers));
    auto outcome = Bulk(*client, kCtx, "films", {"move", {"t1", "t2"}, "shows", "", ""});
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(outcome->Error, c.error);
    // Encoding the outcome again shows that empty members vanish: the first case prints its
    // message and nothing more, though the reply had an "error" key.
    EXPECT_EQ(compact(plovrin::toJSON(*outcome)), c.printed);
  }

  // A refusal of the whole change is a different matter from topics left alone: the status is 422,
  // and the call itself must fail.
  service.on("POST", "/v1/categories/films/topics/bulk",
             FakeService::json(422, R"({"message": "Pick at most 500 topics."})"));
  auto refused = Bulk(*client, kCtx, "films", {"delete", {"t1"}, "", "", ""});
  ASSERT_FALSE(refused);
  // The error must still be recognisable by its status, so that callers can tell this refusal from
  // other failures.
  EXPECT_NE(serviceErrorWithStatus(refused.error(), 422), nullptr);
}

}  // namespace
}  // namespace plovrin::api
