// The collections, collection and notifications screens against a scripted service, each pushed
// over the home screen as its menu would: rows as the user sees them, the keys that act on the
// row under the cursor, marks that change the rows at once, and what a failure leaves behind.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/tui_testing.h"
#include "tui/collection_screen.h"
#include "tui/collections_screen.h"
#include "tui/notifications_screen.h"

namespace plovrin::tui {
namespace lists_screens_test {

using testing::Session;

// The body of the failing replies; its message is what the status line shows as "! Down".
const char* const kDown = R"({"message": "Down"})";

const char* const kCollections = R"({"data": [
  {"id": "favs-k7qm2x", "name": "Favourites", "topicsCount": 3, "isSmart": false},
  {"id": "year-p2r8wd", "name": "Rated this year", "topicsCount": 12, "isSmart": true}],
  "pagination": {"currentPage": 1, "lastPage": 1, "total": 2}})";

// The name differs from the "Favourites" of the list, so a test can tell which reply a title came
// from. The topics have three categories and three scales, and one has no rating, so a route or a
// row of boxes built from the wrong topic shows up.
const char* const kFavourites = R"({"data": {"id": "favs-k7qm2x", "name": "All-time favourites",
  "topicsCount": 3, "isSmart": false, "topics": [
    {"id": "t1", "name": "Dune", "categoryId": "books", "rating": 9, "scaleMin": 1, "scaleMax": 10},
    {"id": "t2", "name": "Solaris", "categoryId": "films", "rating": null, "scaleMin": 1, "scaleMax": 5},
    {"id": "t3", "name": "Outer Wilds", "categoryId": "games", "rating": 72,
     "scaleMin": 0, "scaleMax": 100}]}})";

// At 50 cells the names are padded to 26 characters, after the two of the marker. The number of
// boxes follows the scale, five for 1 to 5, and 72 of 100 fills seven with no half box for the
// remaining 2.
const char* const kFavouritesRows =
    "› Dune                      ■■■■■■■■■□ 9.0\n"
    "  Solaris                   □□□□□ not rated\n"
    "  Outer Wilds               ■■■■■■■□□□ 72";

// In a raw string the \n stays two characters, which the JSON parser turns into a line break. The
// third title and message therefore really have two lines, and the second entry covers an empty
// message.
const char* const kInbox = R"({"data": [
  {"id": "n1", "title": "Ines rated Dune", "message": "9.0, and a note", "read": false},
  {"id": "n2", "title": "New follower", "message": "", "read": true},
  {"id": "n3", "title": "Tomas\nreplied", "message": "First line\nSecond line", "read": false}],
  "unreadCount": 2, "pagination": {"currentPage": 1, "lastPage": 1, "total": 3}})";

// A line break in a title becomes a space, while a message is cut after its first line and the "…"
// for the rest stands on a line of its own. A read row has a blank in place of the "●", so the
// titles stay aligned.
const char* const kInboxRows =
    "› ● Ines rated Dune  9.0, and a note\n"
    "    New follower\n"
    "  ● Tomas replied  First line\n"
    "…";

// "●" takes several bytes, but moving on by one is enough: its later bytes can't begin a match, so
// no mark is counted twice.
std::size_t unreadMarks(const std::string& body) {
  std::size_t marks = 0;
  for (auto at = body.find("●"); at != std::string::npos; at = body.find("●", at + 1)) ++marks;
  return marks;
}

// The home screen at the bottom reads the account and the unread count; the notifications
// screen reads the same route for the whole list.
struct ListsService {
  ListsService() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara", "username": "mara"}})"));
    service.on("GET", "/v1/collections", FakeService::json(200, kCollections));
    service.on("GET", "/v1/collections/favs-k7qm2x", FakeService::json(200, kFavourites));
    answerNotifications(kInbox, 2);
  }

  void answerNotifications(std::string all, int unread) {
    // The handler keeps its own copies because the service calls it long after this function has
    // returned. A test calls answerNotifications() again to change what later reads get. The
    // doubled braces are fmt's way of writing a single one.
    service.on("GET", "/v1/notifications", [all, unread](const RecordedRequest& request) {
      if (request.queryValue("unread") == "1") {
        return FakeService::json(200, fmt::format(R"({{"data": [], "unreadCount": {}}})", unread));
      }
      return FakeService::json(200, all);
    });
  }

  // How many times the home screen has read the unread count.
  std::size_t unreadCountReads() const {
    std::size_t reads = 0;
    for (const auto& request : service.requests("GET", "/v1/notifications")) {
      if (request.queryValue("unread") == "1") ++reads;
    }
    return reads;
  }

  FakeService service;
};

// The service is a base and the session a member, so the routes are answered before the session
// starts and the home screen makes its first reads. The order of destruction is the reverse, so
// the service also outlasts the session.
class ListsScreensTest : public ::testing::Test, protected ListsService {
 public:
  void open(ScreenPtr screen) { session.send(PushMsg{std::move(screen)}); }
  // The home screen counts as one, so 2 means that just the opened screen lies over it.
  std::size_t depth() { return session.model().screens().size(); }

  // At 50 by 30 the name column is 26 characters and a list has 21 rows, so the lists here fit
  // without scrolling. Changing the size changes the expected rows and the key help.
  Session session{testing::optionsFor(service), 50, 30};
};

// ---- collections ----

TEST_F(ListsScreensTest, CollectionsShowTheirTopicCountAndWhetherRulesFillThem) {
  open(newCollectionsScreen());
  EXPECT_EQ(session.pathLine(), "Plovrin › Collections");
  EXPECT_EQ(session.body(),
            "› Favourites                3 topics\n"
            "  Rated this year           12 topics, smart");
  EXPECT_EQ(service.last().queryValue("page"), "1");
  EXPECT_EQ(session.keyHelp(), "enter open • esc back • ? keys • q quit");
}

TEST_F(ListsScreensTest, EnterOnACollectionOpensItUnderItsListNameUntilItArrives) {
  // With the collection failing to load, the path can only show the name that the list passed on.
  service.on("GET", "/v1/collections/year-p2r8wd", FakeService::json(500, kDown));
  open(newCollectionsScreen());
  session.press("down");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Collections › Rated this year");
  EXPECT_EQ(session.body(), "Could not load this. Press esc and try again.");
  EXPECT_EQ(session.statusLine(), "! Down");

  // Back on the list the cursor is still on the second row, hence the "up" before the next enter.
  // This collection does load, and its own name replaces the one from the list.
  session.press("esc");
  session.press("up");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Collections › All-time favourites");
  EXPECT_EQ(session.body(), kFavouritesRows);
}

TEST_F(ListsScreensTest, NoCollectionsSaysWhereToMakeOneAndEnterOpensNothing) {
  service.on("GET", "/v1/collections", FakeService::json(200, R"({"data": []})"));
  open(newCollectionsScreen());
  EXPECT_EQ(session.body(), "No collections yet. Make one on the web.");
  session.press("enter");
  EXPECT_EQ(depth(), 2u);
}

// ---- one collection ----

TEST_F(ListsScreensTest, CollectionShowsItsTopicsWithBoxesOnTheirOwnScales) {
  open(newCollectionScreen("favs-k7qm2x", "Favourites"));
  EXPECT_EQ(session.pathLine(), "Plovrin › All-time favourites");
  EXPECT_EQ(session.body(), kFavouritesRows);
  EXPECT_EQ(session.keyHelp(), "enter open • r rate • esc back • ? keys • q quit");
  // Four presses on three rows go one past the end each way; the cursor has to stop at the last
  // and the first row rather than wrap around.
  for (int i = 0; i < 4; ++i) session.press("down");
  EXPECT_NE(session.body().find("› Outer Wilds"), std::string::npos);
  for (int i = 0; i < 4; ++i) session.press("up");
  EXPECT_NE(session.body().find("› Dune"), std::string::npos);
}

TEST_F(ListsScreensTest, EnterOpensTheTopicInItsOwnCategory) {
  // The name contains a parenthesis followed by a quote, which would end a plain R"( literal, so
  // this one has the delimiter j. The name also differs from the row's, which shows that the title
  // comes from the topic's own reply.
  service.on("GET", "/v1/categories/films/topics/t2",
             FakeService::json(200, R"j({"data": {"id": "t2", "name": "Solaris (1972)", "ratings": []}})j"));
  open(newCollectionScreen("favs-k7qm2x", "Favourites"));
  session.press("down");
  session.press("enter");
  EXPECT_EQ(service.count("GET", "/v1/categories/films/topics/t2"), 1u);
  EXPECT_EQ(session.pathLine(), "Plovrin › All-time favourites › Solaris (1972)");
}

TEST_F(ListsScreensTest, RRatesTheTopicInItsOwnCategoryAndTheCollectionShowsTheNewScore) {
  open(newCollectionScreen("favs-k7qm2x", "Favourites"));
  session.press("down");
  session.press("down");
  session.press("r");
  // Home, the collection and the rating form. An assertion that stops the test is needed, as the
  // following lines read the form on top.
  ASSERT_EQ(depth(), 3u);
  EXPECT_TRUE(session.model().screens().back()->title().starts_with("Rate"));
  EXPECT_NE(session.body().find("Outer Wilds"), std::string::npos) << session.body();
  EXPECT_NE(session.body().find("■■■■■■■□□□ 72"), std::string::npos) << "starts on the topic's score";

  service.on("POST", "/v1/categories/games/topics/t3/ratings",
             FakeService::json(201, R"({"data": {"id": "r9", "score": 72}})"));
  // This answer must be in place before enter, because saving the rating reads the collection
  // again. It says 80 where 72 is sent, so the row can only be right if it comes from that second
  // read. It also has one topic instead of three, so the cursor has to come back from the third
  // row to the first.
  service.on("GET", "/v1/collections/favs-k7qm2x", FakeService::json(200, R"({"data": {"id": "favs-k7qm2x",
    "name": "All-time favourites", "topics": [{"id": "t3", "name": "Outer Wilds", "categoryId": "games",
    "rating": 80, "scaleMin": 0, "scaleMax": 100}]}})"));
  session.press("enter");
  ASSERT_EQ(service.count("POST", "/v1/categories/games/topics/t3/ratings"), 1u);
  // The assertion above ensures that there is a request to index.
  EXPECT_EQ(service.requests("POST", "/v1/categories/games/topics/t3/ratings")[0].json()["overall_score"],
            72);
  EXPECT_EQ(session.pathLine(), "Plovrin › All-time favourites");
  EXPECT_EQ(session.body(), "› Outer Wilds               ■■■■■■■■□□ 80");
}

TEST_F(ListsScreensTest, AnEmptyCollectionSaysSoAndIgnoresOpenAndRate) {
  // Here the collection and its topics lie side by side and not under "data"; the screen has to
  // show an empty collection for this form too.
  service.on(
      "GET", "/v1/collections/favs-k7qm2x",
      FakeService::json(200, R"({"collection": {"id": "favs-k7qm2x", "name": "Shelf"}, "topics": []})"));
  open(newCollectionScreen("favs-k7qm2x", "Favourites"));
  EXPECT_EQ(session.body(), "This collection is empty.");
  // Counted after the screen has loaded, so a request sent by one of the keys would show as a
  // difference.
  const std::size_t requests = service.count();
  for (const char* key : {"enter", "r", "down", "enter"}) session.press(key);
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(service.count(), requests);
  EXPECT_EQ(session.body(), "This collection is empty.");
}

TEST_F(ListsScreensTest, ACollectionThatFailsToLoadIgnoresEveryKey) {
  service.on("GET", "/v1/collections/favs-k7qm2x", FakeService::json(500, kDown));
  open(newCollectionScreen("favs-k7qm2x", "Favourites"));
  EXPECT_EQ(session.pathLine(), "Plovrin › Favourites");
  EXPECT_EQ(session.body(), "Could not load this. Press esc and try again.");
  EXPECT_EQ(session.statusLine(), "! Down");
  for (const char* key : {"down", "enter", "r"}) session.press(key);
  EXPECT_EQ(depth(), 2u);
}

// Both tests go the same way and differ in the second reply. The cursor is on the third topic when
// the reload comes, which lets them check where it ends up when the rows stay and when they
// shrink.
class CollectionReloadTest : public ListsScreensTest {
 public:
  // Opens the collection, moves to its last topic and comes back to it from that topic's screen
  // after a change, which reloads it with whatever the service now answers.
  void reloadAnswering(FakeReply reply) {
    service.on("GET", "/v1/categories/games/topics/t3",
               FakeService::json(200, R"({"data": {"id": "t3", "name": "Outer Wilds", "ratings": []}})"));
    open(newCollectionScreen("favs-k7qm2x", "Favourites"));
    session.press("down");
    session.press("down");
    session.press("enter");
    // Replaced only after the first load, so the collection opens with three topics and meets the
    // new reply on its second read.
    service.on("GET", "/v1/collections/favs-k7qm2x", std::move(reply));
    // Stands for a change made on the topic's screen. The collection reads again once esc brings
    // it back to the top, which makes two reads with the first load.
    session.send(ChangedMsg{});
    session.press("esc");
    EXPECT_EQ(service.count("GET", "/v1/collections/favs-k7qm2x"), 2u);
  }
};

TEST_F(CollectionReloadTest, AFailedReloadKeepsWhatWasShown) {
  reloadAnswering(FakeService::json(500, kDown));
  // The cursor keeps its place along with the rows, so the next "up" goes to Solaris.
  EXPECT_EQ(session.body(),
            "  Dune                      ■■■■■■■■■□ 9.0\n"
            "  Solaris                   □□□□□ not rated\n"
            "› Outer Wilds               ■■■■■■■□□□ 72");
  EXPECT_EQ(session.statusLine(), "! Down");
  session.press("up");
  EXPECT_NE(session.body().find("› Solaris"), std::string::npos) << "the keys still work";
}

TEST_F(CollectionReloadTest, AShorterCollectionBringsTheCursorBackToItsLastTopic) {
  reloadAnswering(FakeService::json(200, R"({"data": {"id": "favs-k7qm2x", "name": "Favourites", "topics": [
    {"id": "t1", "name": "Dune", "categoryId": "books", "rating": 10, "scaleMin": 1, "scaleMax": 10}]}})"));
  EXPECT_EQ(session.pathLine(), "Plovrin › Favourites");
  // The cursor was at index 2 and one topic is left, so it moves to index 0. Left where it was, it
  // would mark no row.
  EXPECT_EQ(session.body(), "› Dune                      ■■■■■■■■■■ 10.0");
}

TEST_F(ListsScreensTest, RowsSentWithoutTheirIdsOpenNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing. Each
    // case needs a fresh screen, because a screen loads when it is opened.
    ScreenPtr (*make)();
    const char* route;
    const char* reply;
    std::vector<const char*> keys;
  } cases[] = {
      {"a collection without an id",
       newCollectionsScreen,
       "/v1/collections",
       R"({"data": [{"name": "Nameless", "topicsCount": 1}]})",
       {"enter"}},
      {"a topic without its category",
       [] { return newCollectionScreen("favs-k7qm2x", "Favourites"); },
       "/v1/collections/favs-k7qm2x",
       R"({"data": {"id": "favs-k7qm2x", "name": "F", "topics": [{"id": "t1", "name": "Dune"}]}})",
       {"enter", "r"}},
      {"a topic without an id",
       [] { return newCollectionScreen("favs-k7qm2x", "Favourites"); },
       "/v1/collections/favs-k7qm2x",
       R"({"data": {"id": "favs-k7qm2x", "name": "F", "topics": [{"name": "Dune", "categoryId": "books"}]}})",
       {"enter", "r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", c.route, FakeService::json(200, c.reply));
    open(c.make());
    const std::size_t requests = service.count();
    // Opening needs the collection's id, or the topic's id and category, to form a route. With one
    // of them missing a key must neither push a screen nor send a request.
    for (const char* key : c.keys) session.press(key);
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(service.count(), requests);
    // Goes back to the home screen, so the depth is 2 again in the next case.
    session.press("esc");
  }
}

TEST_F(ListsScreensTest, NamesFromTheServiceCannotDrawOnTheTerminal) {
  // The JSON parser decodes these escapes, so the screen receives a real line break, escape and
  // bell characters and a direction override. They must come out as visible text: a space, "^[",
  // "^G" and "<U+202E>".
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "x", "name": "Bad\nname\u001b]0;pwn\u0007",
               "topicsCount": 1}]})"));
  service.on("GET", "/v1/collections/x", FakeService::json(200, R"({"data": {"id": "x",
    "name": "Bad\u001b[2J\nname",
    "topics": [{"id": "t", "name": "Du\u001b[1mne\u202e", "categoryId": "c"}]}})"));
  open(newCollectionsScreen());
  // The replacements count towards the column: "Bad name^[]0;pwn^G" is 18 characters and gets 8
  // spaces to reach 26.
  EXPECT_EQ(session.body(), "› Bad name^[]0;pwn^G        1 topics");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Collections › Bad^[[2J name");
  // The topic comes without a scale, so there are no boxes to draw before "not rated".
  EXPECT_EQ(session.body(), "› Du^[[1mne<U+202E>          not rated");
}

// ---- notifications ----

TEST_F(ListsScreensTest, NotificationsShowEveryOneWithUnreadMarkedAndTheFirstLineOfTheMessage) {
  open(newNotificationsScreen());
  EXPECT_EQ(session.pathLine(), "Plovrin › Notifications");
  EXPECT_EQ(session.body(), kInboxRows);
  EXPECT_FALSE(service.last().query.contains("unread")) << "read ones are listed too";
  EXPECT_EQ(service.last().queryValue("page"), "1");
  EXPECT_EQ(session.keyHelp(), "enter/m mark read • a mark all read • esc back");  // what fits in 50
}

TEST_F(ListsScreensTest, MarkingOneNotificationChangesOnlyItsRow) {
  // A 204 has no body, so the row can only change from what the screen already knows.
  service.on("PUT", "/v1/notifications/n3", FakeService::empty(204));
  open(newNotificationsScreen());
  session.press("down");
  session.press("down");
  session.press("m");
  ASSERT_EQ(service.count("PUT", "/v1/notifications/n3"), 1u);
  EXPECT_EQ(service.last().json().dump(), R"({"read":true})");
  EXPECT_EQ(session.body(),
            "  ● Ines rated Dune  9.0, and a note\n"
            "    New follower\n"
            "›   Tomas replied  First line\n"
            "…");
  EXPECT_EQ(session.statusLine(), "");
  // One read is the home screen's unread count and the other the list's first load; a third would
  // mean that the mark had reloaded the list.
  EXPECT_EQ(service.count("GET", "/v1/notifications"), 2u) << "the list is not read again";
}

TEST_F(ListsScreensTest, KeysThatFindNothingToMarkSendNothing) {
  struct Case {
    const char* name;
    const char* inbox;
    std::vector<const char*> keys;
    const char* body;
  } cases[] = {
      {"enter on a read notification", kInbox, {"down", "enter", "m"}, nullptr},
      {"a notification without an id",
       R"({"data": [{"title": "System notice", "message": "", "read": false}]})",
       {"m", "enter"},
       "› ● System notice"},
      {"an empty list", R"({"data": []})", {"enter", "m", "down", "m"}, "Nothing here yet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerNotifications(c.inbox, 2);
    open(newNotificationsScreen());
    const std::string before = session.body();
    // Ensures that the case starts from the rows it is meant to test. The second one is marked
    // unread, so only its missing id can keep the keys from sending.
    if (c.body) {
      EXPECT_EQ(before, c.body);
    }
    const std::size_t requests = service.count();
    for (const char* key : c.keys) session.press(key);
    EXPECT_EQ(service.count(), requests);
    // Compares the marks and not the whole body, because "down" moves the cursor in some cases.
    EXPECT_EQ(unreadMarks(session.body()), unreadMarks(before));
    session.press("esc");
  }
}

TEST_F(ListsScreensTest, MarkAllReadClearsEveryLoadedRowAndSaysSo) {
  // Three kinds of read share this route: the home screen's count, the second page, and everything
  // else, which gets the first page.
  service.on("GET", "/v1/notifications", [](const RecordedRequest& request) {
    if (request.queryValue("unread") == "1")
      return FakeService::json(200, R"({"data": [], "unreadCount": 2})");
    if (request.queryValue("page") == "2") {
      return FakeService::json(200, R"({"data": [{"id": "n9", "title": "Newer", "read": false}],
        "pagination": {"currentPage": 2, "lastPage": 2, "total": 2}})");
    }
    return FakeService::json(200, R"({"data": [{"id": "n1", "title": "Older", "read": false}],
      "pagination": {"currentPage": 1, "lastPage": 2, "total": 2}})");
  });
  service.on("PUT", "/v1/notifications/read-all", FakeService::json(200, R"({"message": "Marked."})"));
  open(newNotificationsScreen());
  // The last line says that one of two notifications is loaded. It stays after "a", so marking all
  // does not fetch the remaining page.
  EXPECT_EQ(session.body(), "› ● Older\n  1 of 2");
  session.press("a");
  EXPECT_EQ(service.count("PUT", "/v1/notifications/read-all"), 1u);
  EXPECT_EQ(session.body(), "›   Older\n  1 of 2");
  EXPECT_EQ(session.statusLine(), "All notifications are read.");

  session.press("down");  // the next page shows what the service says of it
  EXPECT_EQ(service.last().queryValue("page"), "2");
  // The new row keeps the unread mark its reply gives it, although all were marked before: the
  // mark changed the rows loaded at that time. With both rows loaded the "1 of 2" line is gone.
  EXPECT_EQ(session.body(), "›   Older\n  ● Newer");
}

TEST_F(ListsScreensTest, AFailedMarkChangesNothing) {
  struct Case {
    const char* key;
    const char* route;
  } cases[] = {
      {"m", "/v1/notifications/n1"}, {"enter", "/v1/notifications/n1"}, {"a", "/v1/notifications/read-all"}};
  // The cursor starts on the first row, so "m" and enter both address n1, while "a" has a route of
  // its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    service.on("PUT", c.route, FakeService::json(500, kDown));
    open(newNotificationsScreen());
    session.press(c.key);
    EXPECT_EQ(service.count("PUT", c.route), 1u);
    // Drops the reads made so far, the home screen's first one among them. What is counted after
    // esc is then only what coming back causes, and the next case counts its PUT from zero.
    service.clearRequests();
    EXPECT_EQ(session.body(), kInboxRows);
    EXPECT_EQ(session.statusLine(), "! Down");
    session.press("esc");
    EXPECT_EQ(unreadCountReads(), 0u) << "nothing changed, so home does not read again";
  }
}

TEST_F(ListsScreensTest, HomeCountsAgainWhenTheUserComesBackAfterAMark) {
  EXPECT_NE(session.body().find("Notifications (2 unread)  n"), std::string::npos);
  open(newNotificationsScreen());
  session.press("esc");
  // The one read dates from the start of the session; coming back without a change adds none.
  EXPECT_EQ(unreadCountReads(), 1u) << "only looking marks nothing";

  struct Case {
    const char* key;
    const char* route;
    int unreadAfter;
    const char* label;
  } cases[] = {{"m", "/v1/notifications/n1", 1, "Notifications (1 unread)  n"},
               {"a", "/v1/notifications/read-all", 0, "Notifications  n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    service.on("PUT", c.route, FakeService::empty(204));
    open(newNotificationsScreen());
    // Set before esc, so the home screen's next read gets the lower count. The list keeps
    // answering kInbox, so the first row is unread again for the second case.
    answerNotifications(kInbox, c.unreadAfter);
    session.press(c.key);
    const std::size_t reads = unreadCountReads();
    session.press("esc");
    EXPECT_EQ(unreadCountReads(), reads + 1);
    // With nothing unread the label loses its parentheses altogether instead of showing a zero.
    EXPECT_NE(session.body().find(c.label), std::string::npos) << session.body();
  }
}

TEST_F(ListsScreensTest, ListsAskForTheirNextPageAtTheLastRow) {
  struct Case {
    const char* name;
    ScreenPtr (*make)();
    const char* route;
    const char* firstPage;
    const char* secondPage;
    const char* rows;
  } cases[] = {
      {"collections", newCollectionsScreen, "/v1/collections",
       R"({"data": [{"id": "a", "name": "Alpha", "topicsCount": 1}],
           "pagination": {"currentPage": 1, "lastPage": 2, "total": 2}})",
       R"({"data": [{"id": "b", "name": "Beta", "topicsCount": 2, "isSmart": true}],
           "pagination": {"currentPage": 2, "lastPage": 2, "total": 2}})",
       "› Alpha                     1 topics\n  Beta                      2 topics, smart"},
      {"notifications", newNotificationsScreen, "/v1/notifications",
       R"({"data": [{"id": "a", "title": "Alpha", "read": true}],
           "pagination": {"currentPage": 1, "lastPage": 2, "total": 2}})",
       R"({"data": [{"id": "b", "title": "Beta", "message": "Hello"}],
           "meta": {"current_page": 2, "last_page": 2, "total": 2}})",
       "›   Alpha\n  ● Beta  Hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the case, because the service keeps the handler after the test's table is gone. The
    // home screen's count needs its own answer, as it shares the route with the notifications
    // list.
    service.on("GET", c.route, [c](const RecordedRequest& request) {
      if (request.queryValue("unread") == "1") return FakeService::json(200, R"({"data": []})");
      return FakeService::json(200, request.queryValue("page") == "2" ? c.secondPage : c.firstPage);
    });
    open(c.make());
    // With one row the cursor is already at the end, so "down" fetches page 2. The expected rows
    // still have the cursor on the first one: this press loads and does not move.
    session.press("down");
    EXPECT_EQ(service.last().queryValue("page"), "2");
    // The second page of notifications gives its paging under "meta" in snake_case, and its entry
    // has no "read" field, which counts as unread.
    EXPECT_EQ(session.body(), c.rows);
    session.press("esc");
  }
}

}  // namespace lists_screens_test
}  // namespace plovrin::tui
