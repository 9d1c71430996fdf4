// Home and the browse screens against a scripted service: the greeting and unread count, the
// menu's keys, a category's topics with their scores, and a topic with its rating history.
#include <gtest/gtest.h>

#include "support/tui_testing.h"
#include "tui/home_screen.h"

namespace plovrin::tui {
namespace {

using testing::Session;

// The name has 33 characters, long enough to be cut in a Library row and to shorten the path line
// at 50 columns.
const char* const kFilms =
    R"({"data": [{"id": "films", "name": "Films of the long winter evenings", "topicsCount": 2}],
  "pagination": {"currentPage": 1, "lastPage": 1, "total": 1}})";
// One score falls on a half and one is null, for the half box and the "not rated" text.
const char* const kFilmTopics = R"({"data": [
  {"id": "t1", "name": "Dune", "rating": 7.5, "scaleMin": 1, "scaleMax": 10},
  {"id": "t2", "name": "Solaris", "rating": null, "scaleMin": 1, "scaleMax": 10}]})";

// A struct of its own, so that the fixture can inherit it and a plain TEST can create one and
// change a route before its session starts.
struct BrowseService {
  BrowseService() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara", "username": "mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 3})"));
    service.on("GET", "/v1/categories", FakeService::json(200, kFilms));
    service.on("GET", "/v1/categories/films/topics", FakeService::json(200, kFilmTopics));
  }
  FakeService service;
};

class BrowseTest : public ::testing::Test, protected BrowseService {
 public:
  // Wraps the topic in the service's "data" envelope and replaces the earlier answer for t1. Call
  // it before the topic is opened, as it is read then.
  void topicAnswers(const std::string& topic) {
    service.on("GET", "/v1/categories/films/topics/t1", FakeService::json(200, R"({"data": )" + topic + "}"));
  }
  Session session{testing::optionsFor(service), 50, 30};
};

TEST_F(BrowseTest, HomeGreetsAndCountsUnreadNotifications) {
  EXPECT_EQ(session.body(),
            "Hi Mara.\n\n"
            "› Library  l\n"
            "  Search  /\n"
            "  Collections  c\n"
            "  Notifications (3 unread)  n\n"
            "  Quick add  a");
  // The count is the last thing home reads, and it asks for unread notifications.
  EXPECT_EQ(service.last().queryValue("unread"), "1");
  EXPECT_EQ(session.pathLine(), "Plovrin");
}

TEST(HomeScreen, BeforeItsAnswerAndAfterAFailureTheMenuStillWorks) {
  // Not a BrowseTest, because the fixture's session would have loaded home before the failing
  // route could be set.
  FakeService service;
  service.on("GET", "/v1/me", FakeService::json(500, R"({"message": "Down"})"));
  Session session(testing::optionsFor(service));
  EXPECT_TRUE(session.body().starts_with("Welcome back.\n"));
  EXPECT_NE(session.body().find("  Notifications  n"), std::string::npos);
  EXPECT_EQ(session.statusLine(), "! Down");
  EXPECT_EQ(service.count("GET", "/v1/notifications"), 0u) << "the count is read only after the account";
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  session.press("l");
  EXPECT_EQ(session.pathLine(), "Plovrin › Library");
}

TEST_F(BrowseTest, HomeCursorStopsAtBothEndsAndEnterOpensTheHighlightedPlace) {
  // Already on the first row, so up must not wrap round to Quick add.
  session.press("up");
  EXPECT_NE(session.body().find("› Library"), std::string::npos);
  // Six presses on a menu of five rows: the extra ones must stay on the last. Four presses up then
  // lead back to exactly the first.
  for (int i = 0; i < 6; ++i) session.press("down");
  EXPECT_NE(session.body().find("› Quick add"), std::string::npos);
  for (int i = 0; i < 4; ++i) session.press("up");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Library");
}

TEST_F(BrowseTest, HomeReloadsTheUnreadCountWhenItComesBackAfterAChange) {
  session.press("l");
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  // Tells the screens that data changed while home is covered, so home reads the count again when
  // esc uncovers it.
  session.send(ChangedMsg{});
  session.press("esc");
  // A count of zero drops the bracketed part of the label altogether.
  EXPECT_NE(session.body().find("  Notifications  n"), std::string::npos) << session.body();
}

// Plays two reads out of order. The first is answered with 3 but held back, the second is answered
// with 0 and delivered, and then the held answer arrives. The menu must go on showing no unread
// notifications.
TEST_F(BrowseTest, HomeKeepsTheNewestCountWhenAnOlderReadAnswersLast) {
  session.press("l");
  session.send(ChangedMsg{});
  // sendOnly hands back the command without running it. runCommand runs it here, while the route
  // still answers 3, and its messages are kept for later.
  const auto older = testing::runCommand(session.sendOnly(testing::key("esc")));  // read now, delivered last
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  session.press("l");
  session.send(ChangedMsg{});
  session.press("esc");
  // The late delivery: if home took whichever answer came last, "(3 unread)" would return.
  for (const auto& msg : older) session.send(msg);
  EXPECT_NE(session.body().find("  Notifications  n"), std::string::npos) << session.body();
}

TEST(LibraryScreen, NamesFromTheServiceCannotDrawOnTheTerminal) {
  FakeService service;
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara\nThe Great"}})"));
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/categories",
             FakeService::json(
                 200, R"({"data": [{"id": "x", "name": "Bad\nname\u001b]0;pwn\u0007", "topicsCount": 1}]})"));
  service.on("GET", "/v1/categories/x/topics", FakeService::json(200, R"({"data": []})"));
  Session session(testing::optionsFor(service));
  EXPECT_TRUE(session.body().starts_with("Hi Mara The Great.\n")) << session.body();
  session.press("l");
  EXPECT_EQ(session.body(), "› Bad name^[]0;pwn^G              1 topics");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Library › Bad name^[]0;pwn^G");
}

// The name keeps 25 of its 33 characters, and the ellipsis fills the 26th column. The count
// follows without a gap.
TEST_F(BrowseTest, LibraryRowsCutLongNamesAndShowTheCount) {
  session.press("l");
  // 50 cells: a name column of 26 characters.
  EXPECT_EQ(session.body(), "› Films of the long winter …2 topics");
  EXPECT_EQ(session.keyHelp(), "enter open • a add a topic • / search • esc back");
}

TEST_F(BrowseTest, TopicsShowScoresAsBoxes) {
  session.press("l");
  session.press("enter");
  // The full path would take 53 columns, so its first part gives way to an ellipsis and 47 remain.
  EXPECT_EQ(session.pathLine(), "… › Library › Films of the long winter evenings");
  // 7.5 out of 10 draws seven full boxes, one half and two empty. The boxes count the score
  // itself, not its distance from the lowest score, 1.
  EXPECT_EQ(session.body(),
            "› Dune                      ■■■■■■■◧□□ 7.5\n"
            "  Solaris                   □□□□□□□□□□ not rated");
}

TEST(TopicsScreen, EnterAndROnAnEmptyListDoNothing) {
  BrowseService scripted;
  scripted.service.on("GET", "/v1/categories/films/topics", FakeService::json(200, R"({"data": []})"));
  Session session(testing::optionsFor(scripted.service));
  session.press("l");
  session.press("enter");
  EXPECT_EQ(session.body(), "No topics yet. Press a to add one.");
  session.press("enter");
  session.press("r");
  // Home, Library and the topics: neither key has opened a screen on top.
  EXPECT_EQ(session.model().screens().size(), 3u);
}

TEST_F(BrowseTest, TopicShowsItsHistoryNewestFirst) {
  // The raw string needs the delimiter j because "Dune (1984)" contains a bracket followed by a
  // quote, which would end a plain one.
  service.on("GET", "/v1/categories/films/topics/t1",
             FakeService::json(200, R"j({"category": {"id": "films", "name": "Films"},
    "data": {"id": "t1", "name": "Dune (1984)", "categoryId": "films",
    "description": "A desert planet, a spice, a prophecy and a long war that nobody in the galaxy can stop.",
    "scaleMin": 1, "scaleMax": 10, "canRate": true, "ratings": [
      {"id": "r3", "score": 8, "experiencedAt": "2024-03-01", "notes": "Better the second time.\nThe sound!"},
      {"id": "r2", "score": 6.5, "experiencedAt": null, "notes": "  "},
      {"id": "r1", "score": 4, "experiencedAt": "2019-01-05T20:00:00Z"}]}})j"));
  // Hides the fixture's session of 50 columns with one of 60, so the description wraps at a
  // different width.
  Session session(testing::optionsFor(service), 60, 30);
  session.press("l");
  session.press("enter");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "… › Films of the long winter evenings › Dune (1984)");
  // Covers the odd values of a rating: a null date reads "undated", a timestamp is cut to its day,
  // notes of blanks show nothing, and notes of two lines show the first with an ellipsis below.
  EXPECT_EQ(session.body(),
            "Dune (1984) · Films\n"
            "A desert planet, a spice, a prophecy and a long war that  \n"
            "nobody in the galaxy can stop.\n"
            "\n"
            "Rated 3 times\n"
            "› 2024-03-01  ■■■■■■■■□□ 8.0  Better the second time.\n"
            "…\n"
            "  undated     ■■■■■■◧□□□ 6.5\n"
            "  2019-01-05  ■■■■□□□□□□ 4.0");
  // Two presses reach the oldest of the three ratings; the third must leave the cursor there.
  session.press("down");
  session.press("down");
  session.press("down");
  EXPECT_NE(session.body().find("› 2019-01-05"), std::string::npos);
}

// Each row pairs a topic's JSON with the text expected on a 50-column screen. Without canRate the
// hint to press r is left out, a scale up to 5 draws five boxes, and a long description stops
// after three lines with an ellipsis.
TEST_F(BrowseTest, TopicTextsTable) {
  struct Case {
    const char* name;
    const char* topic;
    const char* body;
  } cases[] = {
      {"rated once",
       R"({"id": "t1", "name": "Dune", "scaleMin": 1, "scaleMax": 5, "canRate": true,
           "ratings": [{"id": "r1", "score": 3, "experiencedAt": "2024-03-01T10:00:00Z"}]})",
       "Dune\n\nRated 1 time\n› 2024-03-01  ■■■□□ 3.0"},
      {"not rated, may rate", R"({"id": "t1", "name": "Dune", "canRate": true, "ratings": []})",
       "Dune\n\nNot rated yet. Press r to rate it."},
      {"not rated, may not rate", R"({"id": "t1", "name": "Dune", "canRate": false, "ratings": []})",
       "Dune\n\nNot rated yet."},
      {"long description",
       R"({"id": "t1", "name": "Dune", "description": ")"
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
       "seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three"
       R"(", "ratings": []})",
       "Dune\none two three four five six seven eight nine ten\n"
       "eleven twelve thirteen fourteen fifteen sixteen \n"
       "seventeen eighteen nineteen twenty twenty-one   \n…\n\nNot rated yet."},
      {"hostile name", R"({"id": "t1", "name": "Du\u001b[2Jne\u202e", "ratings": []})",
       "Du^[[2Jne<U+202E>\n\nNot rated yet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that no screen or cursor position carries over from the one
    // before.
    Session fresh(testing::optionsFor(service), 50, 30);
    topicAnswers(c.topic);
    fresh.press("l");
    fresh.press("enter");
    fresh.press("enter");
    EXPECT_EQ(fresh.body(), c.body);
  }
}

TEST_F(BrowseTest, TopicKeepsItsNameUntilTheTopicArrivesAndSaysWhenItCannotBeRated) {
  service.on("GET", "/v1/categories/films/topics/t1", FakeService::json(500, R"({"message": "Down"})"));
  session.press("l");
  session.press("enter");
  session.press("enter");
  // The topic's own read failed, so this title can only come from the row in the list; once read,
  // the topic is called "Dune (1984)".
  EXPECT_EQ(session.pathLine(), "… › Films of the long winter evenings › Dune");
  EXPECT_EQ(session.body(), "Could not load this. Press esc and try again.");
  session.press("r");  // ignored until the topic is there
  EXPECT_EQ(session.statusLine(), "");

  topicAnswers(R"j({"id": "t1", "name": "Dune (1984)", "canRate": false, "ratings": []
})j");
  session.send(ChangedMsg{});
  session.press("esc");
  session.press("enter");
  session.press("r");
  EXPECT_EQ(session.statusLine(), "! You cannot rate this topic.");
  // Home, Library, topics and the topic: the refusal is a status message, and no rate screen was
  // opened.
  EXPECT_EQ(session.model().screens().size(), 4u);
}

}  // namespace
}  // namespace plovrin::tui
