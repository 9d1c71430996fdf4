// The library the export tests read from the fake service: Films (1 to 10, two dimensions) with
// three topics over two pages of the topic list, one of them with notes over two cursor pages, one
// never rated and named like a spreadsheet formula; Books with no topic; and the collection
// Favourites.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin::testing {

// Sets up canned JSON replies on the fixture's fake service so that export commands have a small
// library to read. Each set-up method registers its own GET routes, and `library` combines them
// for a run that reads everything. CommandTest fails a test that leaves a route unused, so a test
// calls only the methods whose routes its command requests. Ids, counts and paths are repeated
// between the replies and must be changed together.
inline const std::string kExportFilmsPath = "/v1/categories/films-k7qm2x";
// Built from the constant above when the program starts, so the three definitions must keep this
// order.
inline const std::string kExportFilmsTopicsPath = kExportFilmsPath + "/topics";
inline const std::string kExportPastLivesPath = kExportFilmsTopicsPath + "/past-lives-a8b2c9";

// The reply to reading a topic of Films.
inline std::string exportTopicReply(const std::string& id, const std::string& name,
                                    const std::string& ratings, const std::string& more = "") {
  // The arguments are pasted in unescaped: `name` must already be valid inside a JSON string, and
  // `ratings` must be a whole JSON array. `more` holds members without a leading comma; the comma
  // is added only when there are any, since a trailing one would make the reply invalid.
  return R"({"category": {"id": "films-k7qm2x", "name": "Films"},
             "data": {"id": ")" +
         id + R"(", "name": ")" + name + R"(", "categoryId": "films-k7qm2x", "scale": 10, "scaleMin": 1,
                      "canRate": true, "ratings": )" +
         ratings + (more.empty() ? "" : ", " + more) + "}}";
}

// The time of every export of the tests, as the file gives it: the fixed clock in UTC.
inline std::string exportTime() {
  // Must be the same day that CommandTest gives the App's clock. The hour depends on the machine's
  // zone: at UTC+2 this gives 2026-12-03T10:00:00Z, at UTC+13 it gives 2026-12-02T23:00:00Z.
  const std::time_t at = std::chrono::system_clock::to_time_t(localNoon(2026, 12, 3));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&at));
  return text;
}

class ExportTest : public CommandTest {
 protected:
  // The categories and their topics, as read by every form.
  void films() {
    service.on("GET", kExportFilmsPath, FakeService::json(200, R"({"data": {"id": "films-k7qm2x",
      "name": "Films", "description": "What I watch", "topicsCount": 3, "scaleMin": 1, "scaleMax": 10,
      "visibility": "friends", "dimensions": [{"id": "d1", "name": "Story", "weight": 3},
                                             {"id": "d2", "name": "Acting", "weight": 2}]}})"));
    // Any request other than page 2 gets the first page, so a first request may leave the
    // parameter out. The pages hold 2 and 1 topics, matching `total` here and `topicsCount` above.
    service.on("GET", kExportFilmsTopicsPath, [](const RecordedRequest& request) {
      if (request.queryValue("page") == "2") {
        return FakeService::json(200, R"({"data": [{"id": "tar-c1d2e3", "name": "=T\u00e1r"}],
          "pagination": {"currentPage": 2, "lastPage": 2, "total": 3}})");
      }
      return FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"},
                                                 {"id": "arrival-a1a1a1", "name": "Arrival"}],
        "pagination": {"currentPage": 1, "lastPage": 2, "total": 3}})");
    });
    // The comma, quotes and line break in r2's notes need escaping in a form such as CSV, while r1
    // has no notes at all. The unrounded weighted mean of r2 is (9 × 3 + 8.5 × 2) / 5 = 8.8, not
    // its overall 9, so a recalculated overall would show up.
    service.on("GET", kExportPastLivesPath,
               FakeService::json(200, exportTopicReply("past-lives-a8b2c9", "Past Lives", R"([
      {"id": "r2", "overallScoreValue": 9, "experiencedAt": "2026-11-02",
       "notes": "Better, the \"second\" time\nreally",
       "dimensionRatings": [{"id": "d1", "name": "Story", "score": 9},
                           {"id": "d2", "name": "Acting", "score": 8.5}]},
      {"id": "r1", "overallScoreValue": 8.5, "experiencedAt": "2025-12-01",
       "dimensionRatings": [{"id": "d1", "name": "Story", "score": 8},
                           {"id": "d2", "name": "Acting", "score": 9}]}])",
                                                       R"("tracking": {"status": "finished"},
      "work": {"id": "w1", "kind": "movie", "title": "Past Lives", "year": 2023})")));
    // The sparse rating: `score` in place of `overallScoreValue`, a null date and no dimension
    // ratings.
    service.on(
        "GET", kExportFilmsTopicsPath + "/arrival-a1a1a1",
        FakeService::json(200, exportTopicReply("arrival-a1a1a1", "Arrival",
                                                R"([{"id": "r3", "score": 7.5, "experiencedAt": null}])")));
    service.on("GET", kExportFilmsTopicsPath + "/tar-c1d2e3",
               FakeService::json(200, exportTopicReply("tar-c1d2e3", "=T\\u00e1r", "[]",
                                                       R"("tracking": {"status": "planned"})")));
  }
  void books() {
    service.on("GET", "/v1/categories/books-b5b5b5", FakeService::json(200, R"({"data": {"id": "books-b5b5b5",
      "name": "Books", "topicsCount": 0, "scaleMin": 1, "scaleMax": 5, "visibility": "everyone"}})"));
    service.on("GET", "/v1/categories/books-b5b5b5/topics",
               FakeService::json(200, R"({"data": [], "pagination": {"currentPage": 1, "lastPage": 1}})"));
  }
  // Everything the JSON form reads besides the categories' topics.
  void accountNotesAndCollections() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara Lind", "username": "mara",
                                                                   "email": "mara@example.com"}})"));
    // The first reply's `nextCursor` c2 leads to the second, whose null ends the list.
    service.on("GET", kExportPastLivesPath + "/notes", [](const RecordedRequest& request) {
      if (request.queryValue("cursor") == "c2") {
        return FakeService::json(200, R"({"data": [{"type": "rating", "id": "n2", "kind": "rated",
          "score": 9, "occurredAt": "2026-11-02T08:00:00Z"}], "meta": {"nextCursor": null}})");
      }
      return FakeService::json(200, R"({"data": [{"type": "note", "id": "n1", "kind": "note",
        "body": "The bar scene.", "occurredAt": "2026-11-03T10:00:00Z",
        "author": {"name": "Mara Lind", "username": "mara"}}], "meta": {"nextCursor": "c2"}})");
    });
    // These replies have no `nextCursor` member at all, the other way a list of notes ends.
    for (const char* topic : {"arrival-a1a1a1", "tar-c1d2e3"}) {
      service.on("GET", kExportFilmsTopicsPath + "/" + topic + "/notes",
                 FakeService::json(200, R"({"data": [], "meta": {}})"));
    }
    service.on("GET", "/v1/collections",
               FakeService::json(200, R"({"data": [{"id": "favourites-f4v0r1", "name": "Favourites"}]})"));
    // The topic's `tierKey` refers to the `key` of the one tier, and its ids to Past Lives in
    // Films.
    service.on("GET", "/v1/collections/favourites-f4v0r1", FakeService::json(200, R"({
      "collection": {"id": "favourites-f4v0r1", "name": "Favourites", "topicsCount": 1, "isSmart": false,
        "visibility": "friends", "tiers": [{"key": "s", "label": "Superb", "color": "#c2410c"}]},
      "topics": [{"id": "past-lives-a8b2c9", "name": "Past Lives", "categoryId": "films-k7qm2x",
                  "rating": 9, "scaleMin": 1, "scaleMax": 10, "tierKey": "s"}]})"));
  }
  // The whole library, every category the user's own.
  void library() {
    service.on("GET", "/v1/categories",
               FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"},
                                                  {"id": "books-b5b5b5", "name": "Books"}]})"));
    films();
    books();
    accountNotesAndCollections();
  }
};

}  // namespace plovrin::testing
