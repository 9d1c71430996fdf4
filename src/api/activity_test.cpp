// The notification, feed, stats, recap and story endpoints against a scripted service: routes,
// queries and bodies, the page information and cursors read from replies, the two shapes of a
// recap reply, story images as bytes, and the records' JSON.
#include "api/activity.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/service_error.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// The fixture of every test here: a scripted service and a Client that talks to it with the token
// "tok". GoogleTest builds a new one for each test, so replies scripted in one test never reach
// another.
class ActivityTest : public ::testing::Test {
 public:
  // Declared before the client, which is made from it: members are initialised in this order and
  // destroyed in reverse, so the service outlives the client that uses it.
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// Pins down what each endpoint sends. Ids, usernames and story kinds go out as one path segment:
// "n/1" becomes n%2F1 and ".." becomes %2E%2E, so neither can change the route, while the "@" of
// "@mara" stays. Values that mean the default (page 0, size 0, an empty cursor, period or theme)
// leave their key out of the query.
TEST_F(ActivityTest, RoutesQueriesAndBodies) {
  // Each case holds a name, the call, then the method, path, query and body expected of it. The
  // queries are written with their keys in alphabetical order, cursor before per_page and note
  // before theme, so a new case must follow that order too.
  const std::vector<RouteCase> cases = {
      {"first page: no page key", [](Client& c) { return done(Notifications(c, kCtx, false, 0)); }, "GET",
       "/v1/notifications", "", ""},
      {"unread only", [](Client& c) { return done(Notifications(c, kCtx, true, 0)); }, "GET",
       "/v1/notifications", "unread=1", ""},
      {"a later page, unread only", [](Client& c) { return done(Notifications(c, kCtx, true, 3)); }, "GET",
       "/v1/notifications", "page=3&unread=1", ""},
      {"mark read", [](Client& c) { return MarkRead(c, kCtx, "n/1"); }, "PUT", "/v1/notifications/n%2F1", "",
       R"({"read":true})"},
      {"mark unread", [](Client& c) { return MarkUnread(c, kCtx, "n1"); }, "PUT", "/v1/notifications/n1", "",
       R"({"read":false})"},
      {"mark all read", [](Client& c) { return done(MarkAllRead(c, kCtx)); }, "PUT",
       "/v1/notifications/read-all", "", ""},
      {"open", [](Client& c) { return done(OpenNotification(c, kCtx, "..")); }, "POST",
       "/v1/notifications/%2E%2E/open", "", ""},
      {"feed without size or cursor: no query", [](Client& c) { return done(GetFeed(c, kCtx, 0, "")); },
       "GET", "/v1/feed", "", ""},
      {"feed with size and cursor", [](Client& c) { return done(GetFeed(c, kCtx, 20, "c/2=")); }, "GET",
       "/v1/feed", "cursor=c%2F2%3D&per_page=20", ""},
      {"space feed", [](Client& c) { return done(SpaceFeed(c, kCtx, "film club", 5, "")); }, "GET",
       "/v1/spaces/film%20club/feed", "per_page=5", ""},
      {"stats, the service's period", [](Client& c) { return done(GetStats(c, kCtx, "")); }, "GET",
       "/v1/stats", "", ""},
      {"stats of a period", [](Client& c) { return done(GetStats(c, kCtx, "last_year")); }, "GET",
       "/v1/stats", "period=last_year", ""},
      {"recap", [](Client& c) { return done(GetRecap(c, kCtx, 2025)); }, "GET", "/v1/recap/2025", "", ""},
      {"shared recap", [](Client& c) { return done(SharedRecap(c, kCtx, "ma/ra", 1999)); }, "GET",
       "/v1/profiles/ma%2Fra/recap/1999", "", ""},
      {"share", [](Client& c) { return done(ShareRecap(c, kCtx, 2025, true)); }, "PUT",
       "/v1/recap/2025/share", "", R"({"shared":true})"},
      {"unshare", [](Client& c) { return done(ShareRecap(c, kCtx, 2024, false)); }, "PUT",
       "/v1/recap/2024/share", "", R"({"shared":false})"},
      {"plain story", [](Client& c) { return done(Story(c, kCtx, "ratings", "r/1", "", false)); }, "GET",
       "/v1/stories/ratings/r%2F1", "", ""},
      {"story with theme and note",
       [](Client& c) { return done(Story(c, kCtx, "compare", "@mara", "ink", true)); }, "GET",
       "/v1/stories/compare/@mara", "note=1&theme=ink", ""},
      {"story kind escaped too", [](Client& c) { return done(Story(c, kCtx, "..", "2025", "", false)); },
       "GET", "/v1/stories/%2E%2E/2025", "", ""},
  };
  // A story is a picture: nothing else is taken for one.
  service.onPrefix("GET", "/v1/stories/", FakeReply{200, std::string("\x89PNG\r\n\x1a\n", 8), "image/png"});
  expectRoutes(service, *client, cases);
}

// Where the page numbers, the unread count and the items are taken from. "pagination" beats
// "meta", and "data" beats "notifications" unless it is null. Numbers sent as text count as
// numbers: "current_page": "1" gives 1 and "unreadCount": "7" gives 7. A reply without any of
// these is an empty inbox at page 0 of 0, not an error.
TEST_F(ActivityTest, NotificationPagesAndUnreadCounts) {
  struct Case {
    const char* name;
    const char* reply;
    Page page;
    int unread;
    const char* firstID;  // "" when no items
  } cases[] = {
      {"pagination wins over meta",
       R"({"data": [{"id": "n1"}], "pagination": {"currentPage": 2, "lastPage": 3, "total": 30},
           "meta": {"current_page": 9, "last_page": 9, "total": 9}, "unreadCount": 4})",
       {2, 3, 30},
       4,
       "n1"},
      {"meta in snake case",
       R"({"data": [{"id": "n1"}], "meta": {"current_page": "1", "last_page": 2, "total": 11},
           "unreadCount": "7"})",
       {1, 2, 11},
       7,
       "n1"},
      {"neither: page 0 of 0", R"({"notifications": [{"id": "n2"}]})", {0, 0, 0}, 0, "n2"},
      {"data before notifications",
       R"({"data": [{"id": "n1"}], "notifications": [{"id": "n2"}]})",
       {0, 0, 0},
       0,
       "n1"},
      {"null data falls to notifications",
       R"({"data": null, "notifications": [{"id": "n2"}]})",
       {0, 0, 0},
       0,
       "n2"},
      {"no items at all", R"({"unreadCount": 0})", {0, 0, 0}, 0, ""},
  };
  // Each turn scripts the same route again, so the cases rely on the latest reply replacing the
  // one before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/notifications", FakeService::json(200, c.reply));
    auto inbox = Notifications(*client, kCtx, false, 0);
    // An ASSERT leaves the whole test, so the cases after a failed one do not run. It has to be
    // one here, because the lines below read through the result.
    ASSERT_TRUE(inbox) << inbox.error().message();
    EXPECT_EQ(inbox->Page.Current, c.page.Current);
    EXPECT_EQ(inbox->Page.Last, c.page.Last);
    EXPECT_EQ(inbox->Page.Total, c.page.Total);
    EXPECT_EQ(inbox->Unread, c.unread);
    // An empty firstID stands for a reply without items. The size is asserted in the other branch
    // before Items[0] is read, since indexing an empty vector is undefined.
    if (*c.firstID == '\0') {
      EXPECT_TRUE(inbox->Items.empty());
    } else {
      ASSERT_EQ(inbox->Items.size(), 1u);
      EXPECT_EQ(inbox->Items[0].ID, c.firstID);
    }
  }
}

// One reply with every field set, then one with an unusable list beside the good one, then one
// with a field of the wrong type.
TEST_F(ActivityTest, NotificationsKeepEveryField) {
  service.on(
      "GET", "/v1/notifications",
      FakeService::json(200,
                        R"({"data": [{"id": "4b1c", "title": "New friend", "message": "Mara\naccepted.",
               "createdAt": "2025-01-02T03:04:05Z", "read": true, "extra": 1}]})"));
  auto inbox = Notifications(*client, kCtx, false, 0);
  ASSERT_TRUE(inbox) << inbox.error().message();
  // The whole array is compared as text, which also checks the order of the fields, that the line
  // break in the message is escaped again, and that "extra" does not come back.
  EXPECT_EQ(compact(plovrin::toJSON(inbox->Items)),
            R"([{"id":"4b1c","title":"New friend","message":"Mara\naccepted.",)"
            R"("createdAt":"2025-01-02T03:04:05Z","read":true}])");

  // The unused one of the two item lists is not read, so it cannot fail the page.
  service.on("GET", "/v1/notifications",
             FakeService::json(200, R"({"data": [], "notifications": "broken", "unreadCount": 1})"));
  inbox = Notifications(*client, kCtx, false, 0);
  ASSERT_TRUE(inbox) << inbox.error().message();
  EXPECT_EQ(inbox->Unread, 1);

  // "yes" is not taken for true: a flag of the wrong type fails the whole page instead of leaving
  // Read at false.
  service.on("GET", "/v1/notifications",
             FakeService::json(200, R"({"data": [{"id": "n1", "read": "yes"}]})"));
  inbox = Notifications(*client, kCtx, false, 0);
  ASSERT_FALSE(inbox);
  // The error has to name the place in the reply, list index included, so that a bad item can be
  // found in a long page. Only that part of the text is checked, which leaves the rest of the
  // wording free.
  EXPECT_NE(inbox.error().message().find("data[0].read"), std::string::npos) << inbox.error().message();
}

// A status below 400 is all that marking needs. The body here would fail any decoding, so MarkRead
// succeeds only as long as it does not decode the reply.
TEST_F(ActivityTest, MarkingReadDoesNotReadTheReply) {
  service.on("PUT", "/v1/notifications/n1", FakeService::json(200, "not JSON at all"));
  EXPECT_TRUE(MarkRead(*client, kCtx, "n1"));

  service.on("PUT", "/v1/notifications/n1",
             FakeService::json(404, R"({"message": "No such notification."})"));
  auto marked = MarkUnread(*client, kCtx, "n1");
  ASSERT_FALSE(marked);
  // The refusal must still be a ServiceError inside the returned error, since callers tell one
  // refusal from another by its Status and not by its text.
  const auto* refused = errorAs<ServiceError>(marked.error());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Status, 404);
}

// The message is a courtesy: once the service has accepted the change, a body that is broken, of
// the wrong type or absent gives an empty message and not an error. Reporting a failure there
// would tell the user that nothing was marked when it was.
TEST_F(ActivityTest, MarkAllReadGivesTheMessageOrNothing) {
  struct Case {
    const char* name;
    FakeReply reply;
    const char* message;
  } cases[] = {
      {"a message", FakeService::json(200, R"({"message": "All read."})"), "All read."},
      {"a body that does not decode", FakeService::json(200, "{broken"), ""},
      {"a message that is not text", FakeService::json(200, R"({"message": 5})"), ""},
      {"no body", FakeService::empty(204), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("PUT", "/v1/notifications/read-all", c.reply);
    auto message = MarkAllRead(*client, kCtx);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_EQ(*message, c.message);
  }
}

// A notification need not point anywhere, so a null "url" and a missing one both give an empty
// address and count as success.
TEST_F(ActivityTest, OpeningGivesTheAddressOrNothing) {
  struct Case {
    const char* reply;
    const char* url;
  } cases[] = {
      {R"({"url": "https://example.com/topics/heat"})", "https://example.com/topics/heat"},
      {R"({"url": null})", ""},
      {R"({"message": "Opened."})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    service.on("POST", "/v1/notifications/n1/open", FakeService::json(200, c.reply));
    auto url = OpenNotification(*client, kCtx, "n1");
    ASSERT_TRUE(url) << url.error().message();
    EXPECT_EQ(*url, c.url);
  }

  // An address of the wrong type is an error, unlike a missing one. This is stricter than the
  // message of MarkAllRead, because here the address is the result that was asked for.
  service.on("POST", "/v1/notifications/n1/open", FakeService::json(200, R"({"url": ["x"]})"));
  EXPECT_FALSE(OpenNotification(*client, kCtx, "n1"));
}

// The next cursor is read from "meta" alone, and an empty NextCursor is what ends the paging. A
// "nextCursor" at the top level, "c9" in the fourth case, is ignored, although that is the place
// where the feed's own JSON prints it. The items come from "data" before "entries".
TEST_F(ActivityTest, FeedCursorsComeOnlyFromMeta) {
  struct Case {
    const char* name;
    const char* reply;
    const char* next;
    const char* firstID;
  } cases[] = {
      {"next cursor in meta", R"({"data": [{"id": "e1"}], "meta": {"nextCursor": "c2"}})", "c2", "e1"},
      {"meta without a cursor ends the paging", R"({"data": [{"id": "e1"}], "meta": {}})", "", "e1"},
      {"a null cursor ends it too", R"({"data": [{"id": "e1"}], "meta": {"nextCursor": null}})", "", "e1"},
      {"a top-level cursor is not read", R"({"entries": [{"id": "e2"}], "nextCursor": "c9"})", "", "e2"},
      {"data before entries", R"({"data": [{"id": "e1"}], "entries": [{"id": "e2"}]})", "", "e1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/feed", FakeService::json(200, c.reply));
    auto feed = GetFeed(*client, kCtx, 0, "");
    ASSERT_TRUE(feed) << feed.error().message();
    EXPECT_EQ(feed->NextCursor, c.next);
    ASSERT_EQ(feed->Entries.size(), 1u);
    EXPECT_EQ(feed->Entries[0].ID, c.firstID);
  }

  // A "meta" that is text cannot hold a cursor. It has to fail and name the member, since reading
  // it as "no cursor" would end the paging early without a word.
  service.on("GET", "/v1/feed", FakeService::json(200, R"({"data": [], "meta": "c2"})"));
  auto feed = GetFeed(*client, kCtx, 0, "");
  ASSERT_FALSE(feed);
  EXPECT_NE(feed.error().message().find("meta"), std::string::npos) << feed.error().message();
}

// Follows a space's feed from the reply to its printed JSON. The score sent as the text "8" is
// printed as 8.0, and the entry without a score gets null, so both entries have the same keys.
TEST_F(ActivityTest, FeedJSONLeavesOutAnEmptyCursor) {
  service.on("GET", "/v1/spaces/club/feed",
             FakeService::json(200, R"({"data": [{"id": "e1", "type": "rating", "occurredAt":
               "2025-02-03T04:05:06Z", "message": "Mara rated Heat.", "score": "8"},
               {"id": "e2", "type": "joined", "occurredAt": "2025-02-01", "message": "Kim joined."}],
               "meta": {"nextCursor": "c2"}})"));
  auto feed = SpaceFeed(*client, kCtx, "club", 0, "");
  ASSERT_TRUE(feed) << feed.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*feed)),
            R"({"entries":[{"id":"e1","type":"rating","occurredAt":"2025-02-03T04:05:06Z",)"
            R"("message":"Mara rated Heat.","score":8.0},{"id":"e2","type":"joined",)"
            R"("occurredAt":"2025-02-01","message":"Kim joined.","score":null}],"nextCursor":"c2"})");
  // With both members emptied, "nextCursor" disappears but "entries" stays as []. A script can
  // therefore always loop over the entries and take a missing cursor as the end.
  feed->NextCursor.clear();
  feed->Entries.clear();
  EXPECT_EQ(compact(plovrin::toJSON(*feed)), R"({"entries":[]})");
}

// Stats may come under "data" or under "stats", and both must print the same JSON.
TEST_F(ActivityTest, StatsAreReadFromDataElseStats) {
  const char* stats = R"({"period": {"key": "this_year", "year": "2025"},
    "headline": {"ratings": 40, "finished": 12, "averageScore": 7.25, "activeDays": 30, "longestStreak": 1},
    "topCategories": [{"id": "films", "name": "Films", "ratings": 25, "average": null}]})";
  // Differs from the input in one value: the year sent as the text "2025" is printed as a number.
  // The average that was null stays null and does not become 0.
  const std::string expected =
      R"({"period":{"key":"this_year","year":2025},"headline":{"ratings":40,"finished":12,)"
      R"("averageScore":7.25,"activeDays":30,"longestStreak":1},"topCategories":[{"id":"films",)"
      R"("name":"Films","ratings":25,"average":null}]})";
  // The first reply carries both members, with a "stats" that holds no figures, so choosing the
  // wrong one would print zeros and fail the comparison. The second has only "stats".
  for (const std::string& reply : {std::string(R"({"data": )") + stats + R"(, "stats": {"headline": {}}})",
                                   std::string(R"({"stats": )") + stats + "}"}) {
    SCOPED_TRACE(reply);
    service.on("GET", "/v1/stats", FakeService::json(200, reply));
    auto got = GetStats(*client, kCtx, "");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(compact(plovrin::toJSON(*got)), expected);
  }
}

// A recap is either the reply itself or its "recap" member. In the second shape the owner and the
// address are taken only from beside the member, never from inside it, so the inner ones here are
// decoys. With nothing beside it the owner is blank and "shareUrl" is left out.
TEST_F(ActivityTest, RecapsComeInTwoShapes) {
  const std::string inner = R"({"year": 2025, "isShared": true, "shareUrl": "https://inner.example",
    "owner": {"name": "Inner", "username": "inner"},
    "headline": {"ratings": 3, "averageScore": "8.5"},
    "topRated": [{"id": "t1", "name": "Heat", "category": "Films", "categoryId": "films", "score": "9"}],
    "bestDiscovery": {"id": "t2", "name": "Alien", "score": 8}, "chapters": [{"title": "Spring", "n": 1}]})";
  // What follows the owner in the JSON of that recap.
  const std::string innerRest =
      R"("headline":{"ratings":3,"finished":0,"averageScore":8.5,"activeDays":0,"longestStreak":0},)"
      R"("topRated":[{"id":"t1","name":"Heat","category":"Films","categoryId":"films","score":9.0}],)"
      R"("bestDiscovery":{"id":"t2","name":"Alien","category":"","categoryId":"","score":8.0},)"
      R"("chapters":[{"title":"Spring","n":1}]})";
  struct Case {
    const char* name;
    std::string reply;
    std::string json;
  } cases[] = {
      {"the recap at the top level", inner,
       R"({"year":2025,"isShared":true,"shareUrl":"https://inner.example",)"
       R"("owner":{"name":"Inner","username":"inner"},)" +
           innerRest},
      {"inside recap, owner and address from beside it",
       R"({"recap": )" + inner +
           R"(, "owner": {"name": "Mara", "username": "mara"}, "shareUrl": "https://example.com/r/mara"})",
       R"({"year":2025,"isShared":true,"shareUrl":"https://example.com/r/mara",)"
       R"("owner":{"name":"Mara","username":"mara"},)" +
           innerRest},
      {"inside recap with nothing beside it: no owner, no address", R"({"recap": )" + inner + "}",
       R"({"year":2025,"isShared":true,"owner":{"name":"","username":""},)" + innerRest},
      {"a null recap is the top level", R"({"recap": null, "year": 2024})",
       R"({"year":2024,"isShared":false,"owner":{"name":"","username":""},"headline":{"ratings":0,)"
       R"("finished":0,"averageScore":null,"activeDays":0,"longestStreak":0},"topRated":[],)"
       R"("bestDiscovery":null})"},
  };
  // Both endpoints get the same reply and must give the same JSON, so the user's own recap and a
  // published one cannot drift apart in how they are read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/recap/2025", FakeService::json(200, c.reply));
    service.on("GET", "/v1/profiles/mara/recap/2025", FakeService::json(200, c.reply));
    auto own = GetRecap(*client, kCtx, 2025);
    ASSERT_TRUE(own) << own.error().message();
    EXPECT_EQ(compact(plovrin::toJSON(*own)), c.json);
    auto shared = SharedRecap(*client, kCtx, "mara", 2025);
    ASSERT_TRUE(shared) << shared.error().message();
    EXPECT_EQ(compact(plovrin::toJSON(*shared)), c.json);
  }
}

// A story comes back byte for byte, although its type is image/png, which the Client refuses for
// ordinary JSON calls.
TEST_F(ActivityTest, StoriesAreBytesOfAnyContentType) {
  // The length is given because the bytes contain zeros: built from the literal alone, the string
  // would stop after the first 8 bytes and the test would no longer cover zeros in the body.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  service.on("GET", "/v1/stories/recap/2025", FakeService::text(200, png, "image/png"));
  auto story = Story(*client, kCtx, "recap", "2025", "", false);
  ASSERT_TRUE(story) << story.error().message();
  EXPECT_EQ(*story, png);

  // A refusal of a story is still read as JSON, so the user sees the service's own message and
  // does not get the error body as a picture.
  service.on("GET", "/v1/stories/recap/2025",
             FakeService::json(404, R"({"message": "No recap of 2025 yet."})"));
  story = Story(*client, kCtx, "recap", "2025", "", false);
  ASSERT_FALSE(story);
  EXPECT_EQ(story.error().message(), "No recap of 2025 yet.");
}

}  // namespace
}  // namespace plovrin::api
