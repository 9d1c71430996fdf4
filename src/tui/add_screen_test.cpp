// Quick add through the shell: picking the category, typing the name, the rate screen adding the
// topic and opening it, and the ways in from home, the Library and a category.
#include "tui/add_screen.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/tui_testing.h"
#include "tui/search_screen.h"

namespace plovrin::tui {
namespace add_screen_test {

using testing::Session;

// Both categories carry a scale and a visibility, so submit goes to the rate screen without a
// fetch.
const char* const kCategories = R"({"data": [
  {"id": "films", "name": "Films", "topicsCount": 2, "scaleMin": 1, "scaleMax": 10, "visibility": "friends"},
  {"id": "books", "name": "Books", "topicsCount": 0, "scaleMin": 0, "scaleMax": 100,
   "visibility": "private"}]})";

// Answers both the POST that adds the topic and the GET that reads it. Its name is the service's
// own, whatever the test typed.
const char* const kArrival = R"({"data": {"id": "t9", "name": "Arrival", "categoryId": "films",
  "scaleMin": 1, "scaleMax": 10, "canRate": true, "ratings": []}, "message": ""})";

struct AddRoutes {
  AddRoutes() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
    service.on("GET", "/v1/categories", FakeService::json(200, kCategories));
    service.on("GET", "/v1/categories/films/topics", FakeService::json(200, R"({"data": []})"));
    service.on("GET", "/v1/categories/films/topics/t9", FakeService::json(200, kArrival));
  }
  FakeService service;
};

// The routes sit in a base class because bases are built before members: session finds the service
// already scripted when it starts.
class AddScreenTest : public ::testing::Test, protected AddRoutes {
 public:
  // Presses one key per byte, so the text must be ASCII.
  void type(std::string_view text) {
    for (char c : text) session.press(std::string(1, c));
  }
  std::vector<RecordedRequest> adds() const {
    return service.requests("POST", "/v1/categories/films/topics");
  }

  Session session{testing::optionsFor(service), 60, 30};
};

// Follows the whole path with one topic: list, name, rate screen, new topic and back. The typed "
// Arrival q? " must reach the request trimmed, with the visibility of the picked category.
TEST_F(AddScreenTest, FromHomePicksACategoryThenAddsTheTopicUnratedAndOpensIt) {
  session.press("a");
  EXPECT_EQ(session.pathLine(), "Plovrin › Quick add");
  EXPECT_EQ(session.body(), "Which category?\n\n› Films\n  Books");
  EXPECT_EQ(session.keyHelp().substr(0, 20), "enter pick category ");
  session.press("enter");
  EXPECT_EQ(session.body(), "Add to Films\n\nName\nits name");
  type("  Arrival q? ");  // q and ? are part of the name
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Quick add › Add Arrival q?");
  EXPECT_NE(session.body().find("→ to rate it now, or enter to add it unrated."), std::string::npos);
  service.on("POST", "/v1/categories/films/topics", FakeService::json(201, kArrival));
  session.press("enter");
  ASSERT_EQ(adds().size(), 1u);
  EXPECT_EQ(adds()[0].json()["name"], "Arrival q?");
  EXPECT_EQ(adds()[0].json()["visibility"], "friends");
  EXPECT_EQ(adds()[0].json()["rate_now"], false);
  // The topic takes the place of the rate screen in the path, and its title is now "Arrival", from
  // the answer, not the typed "Arrival q?".
  EXPECT_EQ(session.pathLine(), "Plovrin › Quick add › Arrival");
  EXPECT_EQ(session.statusLine(), "Topic added.");
  EXPECT_NE(session.body().find("Not rated yet. Press r to rate it."), std::string::npos) << session.body();
  // One esc returns to quick add, where reload has emptied the name but kept Films.
  session.press("esc");
  EXPECT_EQ(session.body(), "Add to Films\n\nName\nits name") << "ready for the next one";
}

TEST_F(AddScreenTest, ARatingRefusedWithTheNewTopicAddsNothingAndARetryAddsItOnce) {
  session.press("l");
  session.press("enter");
  session.press("a");
  EXPECT_EQ(session.body(), "Add to Films\n\nName\nits name") << "from a category, straight to the name";
  type("Arrival");
  session.press("enter");
  // Jumps to the top of the scale, which the request below shows as a score of 10.
  session.press("end");
  service.on("POST", "/v1/categories/films/topics",
             FakeService::json(422, R"({"message": "The score must be at most 10."})"));
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "! The score must be at most 10.");
  // The refusal leaves the rate screen open with its score, so a second enter is enough to retry.
  EXPECT_EQ(session.pathLine(), "Plovrin › Library › Films › Quick add › Add Arrival");
  service.on("POST", "/v1/categories/films/topics", FakeService::json(201, kArrival));
  session.press("enter");
  // One request is the refused one, the other the retry; a third would mean a topic added twice.
  EXPECT_EQ(adds().size(), 2u);
  EXPECT_EQ(adds()[1].json()["overall_score"], 10);
  EXPECT_EQ(adds()[1].json()["rate_now"], true);
  EXPECT_EQ(service.count("POST", "/v1/categories/films/topics/t9/ratings"), 0u)
      << "rated in the same request";
  EXPECT_EQ(session.pathLine(), "Plovrin › Library › Films › Quick add › Arrival");
  // The first esc leaves the topic for quick add, the second leaves quick add for Films. The
  // topics were read once on opening Films and once more on this return, hence the count of 2.
  session.press("esc");
  session.press("esc");
  EXPECT_EQ(service.count("GET", "/v1/categories/films/topics"), 2u) << "the category reloads after the add";
}

TEST_F(AddScreenTest, ABlankNameIsRefused) {
  session.press("a");
  // Picks Films, the first row, so that the spaces go into the name.
  session.press("enter");
  // Three spaces trim to nothing, so submit fails before it opens the rate screen.
  type("   ");
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "! Type a name first.");
  EXPECT_EQ(session.pathLine(), "Plovrin › Quick add");
}

TEST_F(AddScreenTest, TheLibraryOpensQuickAddOnTheHighlightedCategoryOrOnTheChoiceWhileItLoads) {
  session.press("l");
  // Moves from Films to Books, to show that the highlighted row is passed on and not simply the
  // first.
  session.press("down");
  session.press("a");
  EXPECT_EQ(session.body(), "Add to Books\n\nName\nits name");
  session.press("esc");
  // The Library is left and opened again to read this empty list. With no row to highlight, quick
  // add gets no category and starts on the choice.
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  session.press("esc");
  session.press("l");
  session.press("a");
  EXPECT_EQ(session.body(), "Which category?\n\nNo categories yet. Create one on the web.");
}

TEST_F(AddScreenTest, ACategoryNamedByASearchIsReadInFullBeforeRating) {
  // This result has no scale or visibility, so submit has to fetch the category before it can
  // rate.
  service.on("GET", "/v1/search",
             FakeService::json(200, R"({"data": [{"type": "category", "id": "books", "name": "Books"}]})"));
  service.on("GET", "/v1/categories/books/topics", FakeService::json(200, R"({"data": []})"));
  session.press("/");
  type("books");
  session.press("enter");
  session.press("down");
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Search › Books");
  session.press("a");
  type("Middlemarch");
  // The first read fails: the name must survive and busy_ must be cleared, or the second enter
  // below would be ignored.
  service.on("GET", "/v1/categories/books", FakeService::json(500, R"({"message": "Try later."})"));
  session.press("enter");
  EXPECT_EQ(session.statusLine(), "! Try later.");
  EXPECT_EQ(session.body(), "Add to Books\n\nName\nMiddlemarch ") << "still on the name, not busy";
  service.on(
      "GET", "/v1/categories/books",
      FakeService::json(200, R"({"data": {"id": "books", "name": "Books", "scaleMin": 0, "scaleMax": 100,
               "visibility": "private", "dimensions": []}})"));
  session.press("enter");
  EXPECT_EQ(session.pathLine(), "Plovrin › Search › Books › Quick add › Add Middlemarch");
  session.press("right");
  session.press("right");
  // Two steps to the right reach 1 on a scale that starts at 0. The leading space in the searched
  // text keeps a score such as 11 from matching.
  EXPECT_NE(session.body().find(" 1 / 100"), std::string::npos) << "the real scale: " << session.body();
}

}  // namespace add_screen_test
}  // namespace plovrin::tui
