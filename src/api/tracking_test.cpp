// The tracking endpoints against a scripted service: status and progress changes, and the
// tracking queue with its filters.
#include "api/tracking.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/client_testing.h"
#include "support/json_text.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// GoogleTest builds a new fixture for each test, so replies set up in one never reach another. The
// service is declared before the client because the client is made from it and must be destroyed
// first.
class TrackingTest : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

TEST_F(TrackingTest, StatusChangesGiveTheTrackingSentBack) {
  // The topic "t 1" has to arrive as t%201, one escaped path segment, or this route would not
  // match.
  service.on("PUT", "/v1/categories/films/topics/t%201/status",
             FakeService::json(200, R"({"message": "Marked.", "data": {"status": "in_progress",
               "startedAt": "2024-05-01"}})"));
  auto tracking = SetStatus(*client, kCtx, "films", "t 1", "in_progress");
  ASSERT_TRUE(tracking) << tracking.error().message();
  EXPECT_EQ(jsonText(service.last().body), jsonText(R"({"status":"in_progress"})"));
  EXPECT_EQ(tracking->Status, "in_progress");
  EXPECT_EQ(tracking->StartedAt, "2024-05-01");

  // A 204 has no body to read, so success rests on the status alone.
  service.on("DELETE", "/v1/categories/films/topics/t%201/status", FakeService::empty(204));
  EXPECT_TRUE(ClearStatus(*client, kCtx, "films", "t 1"));
  EXPECT_EQ(service.last().body, "");

  // Setting the same method and path again takes the place of the 204 for the next call.
  service.on("DELETE", "/v1/categories/films/topics/t%201/status",
             FakeService::json(404, R"({"message": "No such topic."})"));
  auto cleared = ClearStatus(*client, kCtx, "films", "t 1");
  ASSERT_FALSE(cleared);
  // The caller sees the message from the error reply's JSON.
  EXPECT_EQ(cleared.error().message(), "No such topic.");
}

TEST_F(TrackingTest, ProgressSendsOnlyTheGivenKeys) {
  // Having a value decides what is sent, not the value itself: a current of 0 goes out as 0.0,
  // while an empty optional leaves its key out, down to a bare {}.
  struct Case {
    ProgressInput input;
    const char* body;
  } cases[] = {
      {{12, std::nullopt, std::nullopt}, R"({"current":12.0})"},
      {{0, 300, "page"}, R"({"current":0.0,"total":300.0,"unit":"page"})"},
      {{}, "{}"},
  };
  // One reply serves all three cases, so the tracking read back is 12 even where 0 or nothing was
  // sent. Its number comes as the string "12" and must still be read as a number.
  service.on("PUT", "/v1/categories/books/topics/dune/progress",
             FakeService::json(200, R"({"data": {"progressCurrent": "12", "progressUnit": "page"}})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto tracking = SetProgress(*client, kCtx, "books", "dune", c.input);
    ASSERT_TRUE(tracking) << tracking.error().message();
    EXPECT_EQ(jsonText(service.last().body), jsonText(c.body));
    EXPECT_EQ(tracking->ProgressCurrent, 12);
  }

  // A reply without data leaves the tracking empty.
  service.on("PUT", "/v1/categories/books/topics/dune/progress",
             FakeService::json(200, R"({"message": "ok"})"));
  auto tracking = SetProgress(*client, kCtx, "books", "dune", {});
  ASSERT_TRUE(tracking) << tracking.error().message();
  EXPECT_FALSE(tracking->ProgressCurrent);
}

TEST_F(TrackingTest, TheQueueSendsItsFiltersAndReadsItems) {
  // The first item has a rating in a string and a null tracking; the second lacks most keys, which
  // must not fail the read.
  service.on("GET", "/v1/tracking", FakeService::json(200, R"({"items": [
               {"id": "t1", "name": "Dune", "categoryId": "books", "categoryName": "Books", "kind": "book",
                "rating": "8", "scaleMax": 10, "tracking": null},
               {"id": "t2", "name": "Heat", "tracking": {"status": "planned"}}],
               "pagination": {"currentPage": 1, "lastPage": 3, "total": 5}})"));
  ListQuery query{.Page = 2,
                  .Filters = {{"status", {"planned"}}, {"kind", {"book"}}, {"category", {"books"}}}};
  auto queue = TrackingQueue(*client, kCtx, query);
  ASSERT_TRUE(queue) << queue.error().message();
  // The parameters come out sorted by key, with page among the filters, whatever order the query
  // listed them in.
  EXPECT_EQ(service.last().rawQuery, "category=books&kind=book&page=2&status=planned");
  ASSERT_EQ(queue->Items.size(), 2u);
  // Writing the item back shows every member at once: "8" became 8.0, the missing space and update
  // time are null, and the null tracking became a record of six nulls.
  EXPECT_EQ(
      compact(plovrin::toJSON(queue->Items[0])),
      R"({"id":"t1","name":"Dune","categoryId":"books","categoryName":"Books","kind":"book","spaceId":null,)"
      R"("spaceName":null,"rating":8.0,"scaleMax":10,"tracking":{"status":null,"progressCurrent":null,)"
      R"("progressTotal":null,"progressUnit":null,"startedAt":null,"finishedAt":null},"updatedAt":null})");
  EXPECT_EQ(queue->Items[1].Tracking.Status, "planned");
  // The reply puts itself at page 1 of 3, so more pages remain.
  EXPECT_TRUE(queue->Page.HasMore());
}

}  // namespace
}  // namespace plovrin::api
