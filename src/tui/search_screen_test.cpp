// The search screen through the shell: typing and searching, moving between the input and the
// hits, opening each kind of hit, and answers that arrive out of order.
#include "tui/search_screen.h"

#include <gtest/gtest.h>

#include "support/tui_testing.h"

namespace plovrin::tui {
namespace search_screen_test {

using testing::Session;

// One record of each kind, plus a command that must not show, so five records give four rows. The
// first topic has a score of 8 and the second has no latestRating, which covers both the filled
// boxes and "not rated".
const char* const kHits = R"({"data": [
  {"type": "command", "id": "rate", "name": "Rate a topic"},
  {"type": "topic", "id": "t1", "categoryId": "films", "name": "Dune", "latestRating": {"score": 8},
   "scaleMax": 10, "description": "Films"},
  {"type": "topic", "id": "t2", "categoryId": "films", "name": "Dune Messiah", "scaleMax": 10},
  {"type": "collection", "id": "c1", "name": "Desert films", "description": "3 topics"},
  {"type": "person", "id": "u1", "name": "Dune Fan"}]})";

// A base of the fixture rather than a member, because bases are built first: the routes are in
// place before the session that uses the service is made.
struct SearchRoutes {
  SearchRoutes() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
    service.on("GET", "/v1/search", FakeService::json(200, kHits));
  }
  FakeService service;
};

class SearchScreenTest : public ::testing::Test, protected SearchRoutes {
 public:
  // Each test starts on the search screen, opened with the home screen's own key.
  SearchScreenTest() { session.press("/"); }
  void type(std::string_view text) {
    // One key press per byte, so the text has to be ASCII.
    for (char c : text) session.press(std::string(1, c));
  }

  Session session{testing::optionsFor(service), 60, 30};
};

TEST_F(SearchScreenTest, ShowsHitsByKindWithoutCommands) {
  EXPECT_EQ(session.body(), "/ a topic, category, collection, space or person\n");
  type(" dune ");
  session.press("enter");
  // The spaces around the word are trimmed from the query only; the input line below still shows
  // them.
  EXPECT_EQ(service.last().queryValue("search"), "dune");
  EXPECT_EQ(session.body(),
            "/  dune  \n\n"
            "  Dune                            ■■■■■■■■□□ 8.0  Films\n"
            "  Dune Messiah                    □□□□□□□□□□ not rated\n"
            "  Desert films                    collection   3 topics\n"
            "  Dune Fan                        person     ");
}

TEST_F(SearchScreenTest, BlankInputSearchesNothingAndQGoesIntoTheText) {
  session.press("enter");
  type("  ");
  session.press("enter");
  // Neither the empty input nor one of two spaces may reach the service, so both presses of enter
  // are covered by this count.
  EXPECT_EQ(service.count("GET", "/v1/search"), 0u);
  type("q?");
  EXPECT_EQ(session.pathLine(), "Plovrin › Search") << "q did not quit";
  // The two blanks typed earlier are still there, in front of the q and the question mark that
  // went in as text.
  EXPECT_TRUE(session.body().starts_with("/   q? ")) << session.body();
}

TEST_F(SearchScreenTest, MovesBetweenTheInputAndTheHitsAndOpensEachKind) {
  service.on("GET", "/v1/collections/c1",
             FakeService::json(200, R"({"data": {"id": "c1", "name": "Desert films"}})"));
  service.on(
      "GET", "/v1/categories/films/topics/t1",
      FakeService::json(200, R"({"data": {"id": "t1", "name": "Dune", "scaleMin": 1, "scaleMax": 10}})"));
  type("dune");
  session.press("enter");
  session.press("tab");
  EXPECT_NE(session.body().find("› Dune "), std::string::npos);
  session.press("up");  // from the first hit back to the input, its text kept
  type("s");
  EXPECT_TRUE(session.body().starts_with("/ dunes")) << session.body();
  // The first press leaves the input for "Dune", the next two pass "Dune Messiah" and stop on
  // "Desert films". The added "s" was not searched for, so the old hits are still listed.
  session.press("down");
  session.press("down");
  session.press("down");
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "");
  EXPECT_EQ(session.pathLine(), "Plovrin › Search › Desert films");
  session.press("esc");
  EXPECT_NE(session.body().find("› Desert films"), std::string::npos) << "kept as it was: " << session.body();
  session.press("down");
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "Open Dune Fan on the web to see this person.");
  session.press("down");  // not past the last
  // The cursor is on the fourth row, so three presses end on the first. Had the press of "down"
  // moved the cursor off the last row, they would end elsewhere and another topic would open.
  session.press("k");
  session.press("k");
  session.press("k");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Search › Dune");
  EXPECT_EQ(service.last().path, "/v1/categories/films/topics/t1");
}

TEST_F(SearchScreenTest, NothingFoundKeepsTheKeyboardInTheInput) {
  // The only hit is a command, which is left out, so an answer that is not empty still counts as
  // nothing found.
  service.on("GET", "/v1/search",
             FakeService::json(200, R"({"data": [{"type": "command", "name": "Help"}]})"));
  type("zzz");
  session.press("enter");
  EXPECT_EQ(session.body(), "/ zzz \n\nNothing found.");
  session.press("down");
  session.press("tab");
  // With no hits to move to, "down" and "tab" must leave the focus alone; the q landing in the
  // text proves it.
  type("q");
  EXPECT_TRUE(session.body().starts_with("/ zzzq")) << session.body();
}

TEST_F(SearchScreenTest, OnlyTheLatestSearchIsShownWhenAnEarlierOneAnswersLate) {
  type("dune");
  // The first search is answered here, but its messages are held back in "first" instead of
  // reaching the screen.
  const auto first = testing::runCommand(session.sendOnly(testing::key("enter")));
  EXPECT_NE(session.body().find("Searching…"), std::string::npos);
  service.on("GET", "/v1/search",
             FakeService::json(200, R"({"data": [{"type": "space", "name": "Film club"}]})"));
  session.press("enter");
  // The old answer with the Dune hits arrives after the newer one and must change nothing.
  for (const auto& msg : first) session.send(msg);
  EXPECT_EQ(session.body(), "/ dune \n\n  Film club                       space      ");
}

TEST_F(SearchScreenTest, AFailedSearchKeepsTheOldHits) {
  type("dune");
  session.press("enter");
  // Replaces the route after one good search, so the second fails while hits are on screen. The
  // shell shows the message and passes on an answer without a value.
  service.on("GET", "/v1/search", FakeService::json(503, R"({"message": "Search is resting."})"));
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "! Search is resting.");
  EXPECT_NE(session.body().find("Dune Messiah"), std::string::npos);
}

}  // namespace search_screen_test
}  // namespace plovrin::tui
