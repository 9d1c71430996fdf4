// The trash, feedback, report, Steam and starter endpoints against a scripted service: routes,
// queries and bodies, the request context that goes with feedback and reports, the screenshot
// upload, what is read from replies, and the 404 of a service without Steam import.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/feedback.h"
#include "api/service_error.h"
#include "api/steam.h"
#include "api/trash.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// GoogleTest builds a new fixture for each TEST_F, so scripted replies and recorded requests do
// not leak from one test into the next. Within a test they stay, and scripting the same method and
// route again replaces the earlier reply, which several tests rely on.
class UpkeepTest : public ::testing::Test {
 public:
  // Declared before the client because members are built in this order and destroyed in reverse:
  // the client is made from a live service and is gone before it.
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// Each row makes one call and names the request it must cause. Two rows pin the escaping of ids:
// "trash/1" stays one segment as trash%2F1, and ".." goes out as %2E%2E, because a bare dot
// segment could be folded away and turn /v1/trash/.. into /v1/.
TEST_F(UpkeepTest, RoutesQueriesAndBodies) {
  // Spliced as raw JSON into the expected bodies of the feedback row and both report rows. The
  // screenshot test expects the same three values again, as form fields.
  const char* context = R"({"page":"cli","theme":"terminal","viewport":"terminal"})";
  // A row holds its name, the call, then method, path, query and body. The calls return results of
  // different types, so done() reduces them to the one type a row can hold; DismissStarter is used
  // without it. Page 0 adds no page key, while page 2 of a kind gives page=2&type=rating.
  const std::vector<RouteCase> cases = {
      {"trash, first page: no page key", [](Client& c) { return done(Trash(c, kCtx, "", 0)); }, "GET",
       "/v1/trash", "", ""},
      {"trash of a kind on a later page", [](Client& c) { return done(Trash(c, kCtx, "rating", 2)); }, "GET",
       "/v1/trash", "page=2&type=rating", ""},
      {"restore one", [](Client& c) { return done(Restore(c, kCtx, "trash/1")); }, "POST",
       "/v1/trash/trash%2F1/restore", "", ""},
      {"restore several in one request",
       [](Client& c) {
         // The ids travel in the body under "items", so unlike the id of a single restore they are
         // not part of the path and need no path escaping.
         return done(RestoreMany(c, kCtx, {"t1", "t2"}));
       },
       "POST", "/v1/trash/restore", "", R"({"items":["t1","t2"]})"},
      {"purge one", [](Client& c) { return done(PurgeTrashItem(c, kCtx, "..")); }, "DELETE",
       "/v1/trash/%2E%2E", "", ""},
      {"empty the trash", [](Client& c) { return done(EmptyTrash(c, kCtx)); }, "DELETE", "/v1/trash", "", ""},
      {"feedback list", [](Client& c) { return done(Feedback(c, kCtx)); }, "GET", "/v1/feedback", "", ""},
      {"feedback without a screenshot is JSON with the context",
       [](Client& c) { return done(SendFeedback(c, kCtx, "idea", "More dark themes.", std::nullopt)); },
       "POST", "/v1/feedback", "",
       std::string(R"({"type":"idea","message":"More dark themes.","context":)") + context + "}"},
      {"report with details",
       [](Client& c) { return done(Report(c, kCtx, "note", "n/1", "spam", "Links to a shop.")); }, "POST",
       "/v1/reports", "",
       std::string(R"({"target_type":"note","target_id":"n/1","reason":"spam","context":)") + context +
           R"(,"details":"Links to a shop."})"},
      {"report without details sends no details member",
       [](Client& c) { return done(Report(c, kCtx, "profile", "mara", "other", "")); }, "POST", "/v1/reports",
       "",
       std::string(R"({"target_type":"profile","target_id":"mara","reason":"other","context":)") + context +
           "}"},
      {"steam status", [](Client& c) { return done(SteamStatus(c, kCtx)); }, "GET", "/v1/steam", "", ""},
      {"steam link: the profile as given",
       [](Client& c) { return done(LinkSteam(c, kCtx, "https://steamcommunity.com/id/mara/")); }, "POST",
       "/v1/steam", "", R"({"profile":"https://steamcommunity.com/id/mara/"})"},
      {"steam unlink", [](Client& c) { return done(UnlinkSteam(c, kCtx)); }, "DELETE", "/v1/steam", "", ""},
      {"steam library", [](Client& c) { return done(GetSteamLibrary(c, kCtx)); }, "GET", "/v1/steam/library",
       "", ""},
      {"steam import into a new list",
       [](Client& c) {
         // App ids are sent as JSON numbers, and the word "new" stands where the id of an existing
         // destination would otherwise go.
         return done(ImportSteamGames(c, kCtx, {620, 1145360}, "new"));
       },
       "POST", "/v1/steam/imports", "", R"({"appids":[620,1145360],"destination":"new"})"},
      {"steam sync", [](Client& c) { return done(SyncSteam(c, kCtx)); }, "POST", "/v1/steam/sync", "", ""},
      {"starter status", [](Client& c) { return done(GetStarterStatus(c, kCtx)); }, "GET",
       "/v1/starter/status", "", ""},
      {"starter kinds", [](Client& c) { return done(StarterPresets(c, kCtx)); }, "GET", "/v1/starter", "",
       ""},
      {"complete the setup",
       [](Client& c) {
         // The last argument maps a kind to its chosen dimensions. "book" is chosen without any,
         // so it appears in "types" but gets no key under "dimensions".
         return done(CompleteStarter(c, kCtx, {"game", "book"}, {{"game", {"story", "gameplay"}}}));
       },
       "POST", "/v1/starter", "", R"({"types":["game","book"],"dimensions":{"game":["story","gameplay"]}})"},
      {"complete without dimensions still sends an object",
       [](Client& c) { return done(CompleteStarter(c, kCtx, {"movie"}, {})); }, "POST", "/v1/starter", "",
       R"({"types":["movie"],"dimensions":{}})"},
      {"dismiss the reminder", [](Client& c) { return DismissStarter(c, kCtx); }, "DELETE",
       "/v1/starter/card", "", ""},
  };
  expectRoutes(service, *client, cases);
}

// Trash gives the list decoder two keys to try, "data" and then "items". With both present t1 is
// read and t2 ignored; a null "data" counts as absent, so t2 is read; with neither key the page is
// empty and the call still succeeds.
TEST_F(UpkeepTest, TrashPagesAreReadFromDataElseItems) {
  struct Case {
    const char* name;
    const char* reply;
    const char* firstID;  // "" when no items
  } cases[] = {
      {"data", R"({"data": [{"id": "t1"}], "items": [{"id": "t2"}]})", "t1"},
      {"items when data is null", R"({"data": null, "items": [{"id": "t2"}]})", "t2"},
      {"neither", R"({"pagination": {"currentPage": 1, "lastPage": 1, "total": 0}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/trash", FakeService::json(200, c.reply));
    auto page = Trash(*client, kCtx, "", 0);
    ASSERT_TRUE(page) << page.error().message();
    if (*c.firstID == '\0') {
      EXPECT_TRUE(page->Items.empty());
    } else {
      // An ASSERT, because it leaves the test before Items[0] could be read from an empty list.
      ASSERT_EQ(page->Items.size(), 1u);
      EXPECT_EQ(page->Items[0].ID, c.firstID);
    }
  }

  // A full reply, with the page numbers under "meta" in snake_case and daysLeft sent as text.
  service.on("GET", "/v1/trash",
             FakeService::json(200, R"({"data": [{"id": "t1", "type": "topic", "name": "Arrival",
               "deletedAt": "2025-03-04T05:06:07Z", "daysLeft": "29"}],
               "meta": {"current_page": 2, "last_page": 3, "total": 41}})"));
  auto page = Trash(*client, kCtx, "", 2);
  ASSERT_TRUE(page) << page.error().message();
  // The text "29" comes back out as the number 29, so the printed type does not depend on how the
  // service sent it. Comparing the whole text also pins the names and order of the keys.
  EXPECT_EQ(
      compact(plovrin::toJSON(page->Items)),
      R"([{"id":"t1","type":"topic","name":"Arrival","deletedAt":"2025-03-04T05:06:07Z","daysLeft":29}])");
  EXPECT_EQ(page->Page.Current, 2);
  EXPECT_EQ(page->Page.Last, 3);
  EXPECT_EQ(page->Page.Total, 41);
}

// Restore clears the item id after the call, RestoreMany returns the client's outcome untouched,
// and EmptyTrash also decodes a count from the body. The client fills TrashItem from the
// Plovrin-Trash-Item header, so scripting that header on both restores shows which of them drops
// it.
TEST_F(UpkeepTest, TrashChangesReadTheirOutcomes) {
  // A restore makes nothing to undo, whatever header comes back; a purge or a bulk restore
  // passes the service's outcome on as it is.
  service.on("POST", "/v1/trash/t1/restore",
             FakeService::json(200, R"({"message": "Restored Arrival."})", {{"Plovrin-Trash-Item", "t9"}}));
  service.on("POST", "/v1/trash/restore",
             FakeService::json(200, R"({"message": "Restored 2 items."})", {{"Plovrin-Trash-Item", "t8"}}));
  // The count is sent as text here, to show that it is read as a number all the same.
  service.on("DELETE", "/v1/trash", FakeService::json(200, R"({"message": "Emptied.", "purged": "12"})"));

  auto restored = Restore(*client, kCtx, "t1");
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(restored->Message, "Restored Arrival.");
  // Without the clear() in Restore this would be "t9", taken from the header.
  EXPECT_EQ(restored->TrashItem, "");

  auto several = RestoreMany(*client, kCtx, {"t1", "t2"});
  ASSERT_TRUE(several) << several.error().message();
  EXPECT_EQ(several->Message, "Restored 2 items.");
  EXPECT_EQ(several->TrashItem, "t8");

  // One reply feeds both halves of the result: the client takes the message for the outcome, and
  // the same body is decoded into the count.
  auto emptied = EmptyTrash(*client, kCtx);
  ASSERT_TRUE(emptied) << emptied.error().message();
  EXPECT_EQ(emptied->Outcome.Message, "Emptied.");
  EXPECT_EQ(emptied->Purged, 12);

  // A 204 has no body to decode, and that must not be an error: the count keeps its initial 0 and
  // the message stays empty.
  service.on("DELETE", "/v1/trash", FakeService::empty(204));
  emptied = EmptyTrash(*client, kCtx);
  ASSERT_TRUE(emptied) << emptied.error().message();
  EXPECT_EQ(emptied->Outcome.Message, "");
  EXPECT_EQ(emptied->Purged, 0);
}

// The trash calls add no error handling of their own, so the client's error arrives unchanged and
// its status can still be asked for. The Steam calls further down behave differently on a 404.
TEST_F(UpkeepTest, AnIDNotInTheTrashIsTheServicesNotFound) {
  service.on("DELETE", "/v1/trash/gone", FakeService::json(404, R"({"message": "Not in the trash."})"));
  auto purged = PurgeTrashItem(*client, kCtx, "gone");
  ASSERT_FALSE(purged);
  // errorAs yields a null pointer when the error is of another type, hence the check before Status
  // is read.
  const auto* refused = errorAs<ServiceError>(purged.error());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Status, 404);
}

// A screenshot turns the request from JSON into a multipart form. Form fields cannot nest, so the
// context object is spread over bracketed names: its "page" member becomes the field
// context[page].
TEST_F(UpkeepTest, FeedbackWithAScreenshotIsAFormWithTheContextAsFields) {
  service.on("POST", "/v1/feedback",
             FakeService::json(201, R"({"message": "Thanks!"})", {{"Plovrin-Trash-Item", "fb-1"}}));
  // The length must be given: the bytes contain a zero, and a string built from the literal alone
  // would stop there, with 6 bytes instead of 8.
  const std::string png("\x89PNG\r\n\0\x01", 8);
  auto sent = SendFeedback(*client, kCtx, "problem", "The list\njumps.", File{"image", "shot 1.png", png});
  ASSERT_TRUE(sent) << sent.error().message();
  EXPECT_EQ(sent->Message, "Thanks!");
  // Feedback keeps the id from the header, where Restore would clear it.
  EXPECT_EQ(sent->TrashItem, "fb-1");

  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.path, "/v1/feedback");
  // The fields in ascending order of name, then the file.
  ASSERT_EQ(got.parts.size(), 6u);
  // These five fields are parts 0 to 4, which leaves part 5 for the file. The message holds a line
  // break to show that it reaches the form unchanged.
  const std::pair<const char*, const char*> fields[] = {
      {"context[page]", "cli"},
      {"context[theme]", "terminal"},
      {"context[viewport]", "terminal"},
      {"message", "The list\njumps."},
      {"type", "problem"},
  };
  for (size_t i = 0; i < std::size(fields); ++i) {
    SCOPED_TRACE(fields[i].first);
    EXPECT_EQ(got.parts[i].name, fields[i].first);
    // In a multipart form a filename is what marks a part as a file, so plain fields must not have
    // one.
    EXPECT_EQ(got.parts[i].filename, "");
    EXPECT_EQ(got.parts[i].content, fields[i].second);
  }
  // The file was passed in as "image", yet its part is named "screenshot": the caller's name for
  // it is not the one sent.
  EXPECT_EQ(got.parts[5].name, "screenshot");
  EXPECT_EQ(got.parts[5].filename, "shot 1.png");
  // Both sides are std::string, so all eight bytes are compared, including the zero and the one
  // after it.
  EXPECT_EQ(got.parts[5].content, png);
}

// The idea has a reply but no reason, and the report a reason but no reply or dates. A missing key
// and an explicit null both become an optional without a value, and both print as null, so each
// item shows all eight keys.
TEST_F(UpkeepTest, FeedbackItemsKeepTheirRepliesAndAbsentMembersAreNull) {
  service.on("GET", "/v1/feedback",
             FakeService::json(200, R"({"data": [{"id": "f1", "type": "idea", "status": "answered",
               "message": "Dark mode?", "reply": "Soon.", "repliedAt": "2025-02-02T10:00:00Z",
               "createdAt": "2025-02-01T09:00:00Z"}, {"id": "r1", "type": "report", "status": "open",
               "reason": "spam", "message": null}]})"));
  auto items = Feedback(*client, kCtx);
  ASSERT_TRUE(items) << items.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*items)),
            R"([{"id":"f1","type":"idea","status":"answered","reason":null,"message":"Dark mode?",)"
            R"("reply":"Soon.","repliedAt":"2025-02-02T10:00:00Z","createdAt":"2025-02-01T09:00:00Z"},)"
            R"({"id":"r1","type":"report","status":"open","reason":"spam","message":null,"reply":null,)"
            R"("repliedAt":null,"createdAt":null}])");

  // A null list is read as an empty one, not as a failure.
  service.on("GET", "/v1/feedback", FakeService::json(200, R"({"data": null})"));
  items = Feedback(*client, kCtx);
  ASSERT_TRUE(items) << items.error().message();
  EXPECT_TRUE(items->empty());
}

// Steam replies wrap their record in "data". Reading calls return the record itself, while linking
// returns it as Value next to the Outcome of the change.
TEST_F(UpkeepTest, SteamRepliesAreReadFromData) {
  service.on("GET", "/v1/steam", FakeService::json(200, R"({"data": {"steamId": "76561198000000000",
               "profileUrl": "https://steamcommunity.com/id/mara/", "syncedAt": null}})"));
  service.on("POST", "/v1/steam",
             FakeService::json(200, R"({"message": "Linked.", "data": {"steamId": "76561198000000000"}})"));
  // Covers a number sent as text ("12.5" must print as 12.5), a destination without a spaceName
  // beside one that has it, and a missing "problem", which prints as null.
  service.on("GET", "/v1/steam/library",
             FakeService::json(200, R"({"data": {"games": [{"appId": 620, "name": "Portal 2", "hours": "12.5",
               "playedRecently": true, "imported": false}], "destinations": [{"id": "games-x1",
                 "name": "Games"},
               {"id": "club-games", "name": "Club games", "spaceName": "Club"}]}})"));

  auto link = SteamStatus(*client, kCtx);
  ASSERT_TRUE(link) << link.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*link)),
            R"({"steamId":"76561198000000000","profileUrl":"https://steamcommunity.com/id/mara/",)"
            R"("syncedAt":null})");

  auto linked = LinkSteam(*client, kCtx, "mara");
  ASSERT_TRUE(linked) << linked.error().message();
  // The id is held as text. It has 17 digits and so lies above 2^53, beyond which a JSON reader
  // that stores numbers as doubles can round them.
  EXPECT_EQ(linked->Value.SteamID, "76561198000000000");
  // This message sits beside "data" in the reply, not inside it.
  EXPECT_EQ(linked->Outcome.Message, "Linked.");

  auto library = GetSteamLibrary(*client, kCtx);
  ASSERT_TRUE(library) << library.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*library)),
            R"({"problem":null,"games":[{"appId":620,"name":"Portal 2","hours":12.5,"playedRecently":true,)"
            R"("imported":false}],"destinations":[{"id":"games-x1","name":"Games","spaceName":null},)"
            R"({"id":"club-games","name":"Club games","spaceName":"Club"}]})");

  // No account linked: the service sends no data, and the link has no Steam id.
  service.on("GET", "/v1/steam", FakeService::json(200, R"({"data": null})"));
  // Having no linked account is a state and not an error: the call succeeds, and callers have to
  // look at SteamID to tell.
  link = SteamStatus(*client, kCtx);
  ASSERT_TRUE(link) << link.error().message();
  EXPECT_FALSE(link->SteamID.has_value());

  // A library that cannot be read also comes as a 200, with the cause in "problem". Its null
  // "games" must become an empty list, so callers can loop over it without a check.
  service.on("GET", "/v1/steam/library",
             FakeService::json(200, R"({"data": {"problem": "profile_private", "games": null}})"));
  library = GetSteamLibrary(*client, kCtx);
  ASSERT_TRUE(library) << library.error().message();
  EXPECT_EQ(library->Problem, "profile_private");
  EXPECT_TRUE(library->Games.empty());
}

// An import reply can carry one message at its top level and another inside "data". The outcome
// prefers the first: with both it is "Queued 2 games.", and with the inner one alone "2 games on
// their way."
TEST_F(UpkeepTest, ASteamImportTakesItsMessageFromTheReplyElseFromItsData) {
  struct Case {
    const char* name;
    const char* reply;
    const char* message;
  } cases[] = {
      {"the reply's own", R"({"message": "Queued 2 games.", "data": {"message": "2 games on their way."}})",
       "Queued 2 games."},
      {"the import's when the reply has none", R"({"data": {"message": "2 games on their way."}})",
       "2 games on their way."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("POST", "/v1/steam/imports", FakeService::json(202, c.reply));
    auto imported = ImportSteamGames(*client, kCtx, {620}, "games-x1");
    ASSERT_TRUE(imported) << imported.error().message();
    EXPECT_EQ(imported->Outcome.Message, c.message);
  }

  // With no message at the top level the outcome falls back to the inner one, and Value must still
  // hold its own "Queued." afterwards. The category comes without a spaceId, which prints as null.
  service.on("POST", "/v1/steam/imports",
             FakeService::json(202, R"({"data": {"queued": true, "category": {"id": "steam-games-q1",
               "name": "Steam games"}, "message": "Queued."}})"));
  auto imported = ImportSteamGames(*client, kCtx, {620}, "new");
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(imported->Value)),
            R"({"queued":true,"category":{"id":"steam-games-q1","name":"Steam games","spaceId":null},)"
            R"("message":"Queued."})");
}

// A 404 from a Steam route can mean that the feature is off or that the named thing is missing.
// The Steam calls therefore replace the service's error with one whose text names both causes.
TEST_F(UpkeepTest, ANotFoundFromSteamSaysItMayBeSwitchedOff) {
  const std::string switchedOffText =
      "not found: Steam import is switched off on this server, or what was named does not exist";
  // The rows cover linking, unlinking, status, library, import and sync. A further Steam call is
  // checked for this translation only once it has a row here.
  struct Case {
    const char* name;
    std::function<Status(Client&)> call;
  } cases[] = {
      {"status", [](Client& c) { return done(SteamStatus(c, kCtx)); }},
      {"link", [](Client& c) { return done(LinkSteam(c, kCtx, "mara")); }},
      {"unlink", [](Client& c) { return done(UnlinkSteam(c, kCtx)); }},
      {"library", [](Client& c) { return done(GetSteamLibrary(c, kCtx)); }},
      {"import", [](Client& c) { return done(ImportSteamGames(c, kCtx, {620}, "new")); }},
      {"sync", [](Client& c) { return done(SyncSteam(c, kCtx)); }},
  };
  // The "*" method and the prefix let one script answer the GET, POST and DELETE calls of the
  // rows, on /v1/steam itself and on the paths below it.
  service.onPrefix("*", "/v1/steam", FakeService::json(404, R"({"message": "Not Found"})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = c.call(*client);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), switchedOffText);
    // The error's type changes, but the exit code must remain that of something not found.
    const auto* exit = errorAs<ExitError>(status.error());
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code, ExitCode::notFound);
    // Not the service's 404 any more: that would print the plain not-found line instead.
    EXPECT_EQ(errorAs<ServiceError>(status.error()), nullptr);
  }

  // Other failures, and the starter's 404, stay the service's.
  service.on("POST", "/v1/steam", FakeService::json(422, R"({"message": "No such Steam profile."})"));
  // The POST reply scripted just above takes precedence over the prefix, which is still in place.
  // A 422 is not translated, so the service's own message comes through.
  auto refused = LinkSteam(*client, kCtx, "nobody");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "No such Steam profile.");
  // The starter routes are outside the Steam translation, so the same 404 body has to arrive as a
  // ServiceError here.
  service.on("GET", "/v1/starter", FakeService::json(404, R"({"message": "Not Found"})"));
  auto presets = StarterPresets(*client, kCtx);
  ASSERT_FALSE(presets);
  ASSERT_NE(serviceErrorWithStatus(presets.error(), 404), nullptr);
}

// Presets are read from "categoryPresets" and returned unfiltered: "wine" has starter false and is
// still in the list, so picking the ones to offer is left to the caller.
TEST_F(UpkeepTest, StarterRepliesKeepEveryPresetAndTheWholeStatus) {
  service.on(
      "GET", "/v1/starter",
      FakeService::json(200, R"({"categoryPresets": [{"key": "game", "name": "Games", "label": "Video games",
               "starter": true, "scale": "10", "dimensions": [{"key": "story", "name": "Story", "weight": 2,
               "core": true}]}, {"key": "wine", "name": "Wine", "label": "Wine", "starter": false,
                 "scale": 100}]})"));
  service.on("GET", "/v1/starter/status",
             FakeService::json(200, R"({"complete": false, "showCard": true, "locale": "de"})"));

  auto presets = StarterPresets(*client, kCtx);
  ASSERT_TRUE(presets) << presets.error().message();
  // One scale is sent as the text "10" and the other as the number 100, and both print as numbers.
  // "wine" has no dimensions key, which gives [] and not null.
  EXPECT_EQ(compact(plovrin::toJSON(*presets)),
            R"([{"key":"game","name":"Games","label":"Video games","starter":true,"scale":10,)"
            R"("dimensions":[{"key":"story","name":"Story","weight":2,"core":true}]},)"
            R"({"key":"wine","name":"Wine","label":"Wine","starter":false,"scale":100,"dimensions":[]}])");

  auto status = GetStarterStatus(*client, kCtx);
  ASSERT_TRUE(status) << status.error().message();
  // The status is read from the top level of the reply, with no "data" around it as the Steam
  // replies have.
  EXPECT_EQ(compact(plovrin::toJSON(*status)), R"({"complete":false,"showCard":true,"locale":"de"})");
}

}  // namespace
}  // namespace plovrin::api
