// The rate screen through the shell against a scripted service: scores from arrows and digits,
// the note, saving a rating dated today, and what stays when the service refuses.
#include "tui/rate_screen.h"

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "support/tui_testing.h"
#include "tui/topic_screen.h"

namespace plovrin::tui {
namespace rate_screen_test {

using testing::Session;

// Noon of 15 December 2026 on the local clock.
std::chrono::system_clock::time_point localNoon() {
  // A tm counts years from 1900 and months from 0, so 11 is December.
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 15;
  local.tm_hour = 12;
  // A negative value leaves it to mktime to work out whether daylight saving applies; a fixed 0 or
  // 1 could shift the hour.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The ratings are spliced into the array as raw JSON, so they must be objects separated by commas,
// or nothing at all for a topic without ratings.
std::string topicReply(const std::string& ratings) {
  return R"({"data": {"id": "t1", "name": "Dune", "categoryId": "films", "categoryName": "Films",
    "scaleMin": 1, "scaleMax": 10, "canRate": true, "ratings": [)" +
         ratings + "]}}";
}

class RateScreenTest : public ::testing::Test {
 public:
  // The first two replies are for home, which every session loads first; the third is for the
  // topic screen. A test that needs another answer registers the same path again, and the newer
  // reply is then the one served.
  RateScreenTest() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
    service.on(
        "GET", "/v1/categories/films/topics/t1",
        FakeService::json(200, topicReply(R"({"id": "r1", "score": 6, "experiencedAt": "2024-03-01"})")));
  }

  // A session on Dune's topic screen.
  Session& onTopic() {
    Options options = testing::optionsFor(service);
    // The clock is fixed so that the date sent with a rating can be compared as text.
    options.Now = localNoon;
    session = std::make_unique<Session>(options, 60, 30);
    session->send(PushMsg{newTopicScreen("films", "t1", "Dune")});
    return *session;
  }
  // Dune's rate screen on the scale given, with nothing under it but home.
  Session& rating(int min, int max, std::optional<double> start = std::nullopt) {
    Options options = testing::optionsFor(service);
    options.Now = localNoon;
    session = std::make_unique<Session>(options, 60, 30);
    // Only home lies below this screen, so after a save the path falls back to plain "Plovrin".
    session->send(PushMsg{newRateScreen(
        start, RateTarget{.category = "films", .topic = "t1", .name = "Dune", .min = min, .max = max})});
    return *session;
  }
  std::string scoreLine() const {
    const std::string body = session->body();
    // Two characters on from the title's line end, past the blank line: in "Rate Dune\n\n■" the
    // first line end is at 9 and the score starts at 11.
    const auto from = body.find('\n') + 2;
    return body.substr(from, body.find('\n', from) - from);
  }
  std::string hintLine() const {
    const std::string body = session->body();
    // Goes past the score line as well and returns the line below it, which is empty when there is
    // no hint.
    auto from = body.find('\n') + 2;
    from = body.find('\n', from) + 1;
    return body.substr(from, body.find('\n', from) - from);
  }

  FakeService service;
  std::unique_ptr<Session> session;
};

// Goes the whole way round: the last score, 6, is the starting point, one step right makes it 6.5,
// and the note takes keys that elsewhere are commands. The save carries the fixed date and returns
// to the topic.
TEST_F(RateScreenTest, RatesFromTheTopicScreenAndTheHistoryShowsTheNewRating) {
  Session& s = onTopic();
  s.press("r");
  EXPECT_EQ(s.pathLine(), "Plovrin › Dune › Rate");
  EXPECT_EQ(s.body(),
            "Rate Dune\n\n"
            "■■■■■■□□□□ 6.0 / 10\n\n\n"
            "Note\n"
            "a note to keep with it (optional)");
  EXPECT_TRUE(s.keyHelp().starts_with("←/→ move in halves • home/end ends • 0-9 exact score")) << s.keyHelp();
  // With the focus on the score, ? opens the key help and a second ? closes it; in the note,
  // further down, the same key is text.
  s.press("?");
  EXPECT_NE(s.body().find("tab"), std::string::npos) << s.body();
  s.press("?");
  s.press("right");
  s.press("tab");
  for (const char* typed : {"q", "?", "7", " ", "b"}) s.press(typed);  // all of them go into the note
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(201, R"({"data": {"id": "r2", "score": 6.5}, "message": ""})"));
  // Replaced before enter is pressed, because saving brings the topic screen back on top and makes
  // it fetch its history again.
  service.on("GET", "/v1/categories/films/topics/t1",
             FakeService::json(200, topicReply(R"({"id": "r2", "score": 6.5, "experiencedAt": "2026-12-15"},
      {"id": "r1", "score": 6, "experiencedAt": "2024-03-01"})")));
  s.press("enter");
  EXPECT_EQ(service.requests("POST", "/v1/categories/films/topics/t1/ratings").at(0).json(),
            nlohmann::ordered_json::parse(
                R"({"experienced_at": "2026-12-15", "notes": "q?7 b", "overall_score": 6.5})"));
  EXPECT_EQ(s.pathLine(), "Plovrin › Dune");
  EXPECT_EQ(s.statusLine(), "Rating saved.");
  EXPECT_NE(s.body().find("Rated 2 times\n› 2026-12-15  ■■■■■■◧□□□ 6.5"), std::string::npos) << s.body();
}

// On this scale a step is one point, and the first step from empty boxes lands on the minimum, 0,
// not on 1. Ten boxes stand for 100 points and are drawn to the nearest half, so 1 (a tenth of a
// box) shows none filled and 99 (9.9 boxes) shows all ten.
TEST_F(RateScreenTest, ArrowsHomeAndEndMoveOnTheScale) {
  Session& s = rating(0, 100);
  EXPECT_EQ(hintLine(), "→ fills the boxes in halves; type a score for an exact value.");
  s.press("right");
  EXPECT_EQ(scoreLine(), "□□□□□□□□□□ 0 / 100");
  s.press("l");
  EXPECT_EQ(scoreLine(), "□□□□□□□□□□ 1 / 100");
  s.press("end");
  EXPECT_EQ(scoreLine(), "■■■■■■■■■■ 100 / 100");
  s.press("h");
  EXPECT_EQ(scoreLine(), "■■■■■■■■■■ 99 / 100");
  s.press("home");
  EXPECT_EQ(scoreLine(), "□□□□□□□□□□ 0 / 100");
  EXPECT_TRUE(s.keyHelp().starts_with("←/→ move by one • ")) << s.keyHelp();
}

// Follows one typed text through good and refused states. The comma is taken as a decimal point,
// and the score changes only when the whole text reads as a valid one.
TEST_F(RateScreenTest, TypedScoresAreReadAsTheyComeAndRefusedOnesKeepTheLastGoodScore) {
  Session& s = rating(1, 10);
  for (const char* typed : {"7", ",", "9"}) s.press(typed);
  EXPECT_EQ(scoreLine(), "■■■■■■■■□□ 7.9 / 10");
  EXPECT_EQ(hintLine(), "Typed: 7.9");
  s.press("1");  // 7.91: one decimal too many
  EXPECT_EQ(scoreLine(), "■■■■■■■■□□ 7.9 / 10");
  EXPECT_EQ(hintLine(), "Typed: 7.91  A score from 1 to 10, with one decimal at most (like 7.9).");
  // The text is 7.91 here; the first press makes it 7.911, its full five characters, and the
  // second is dropped.
  s.press("1");
  s.press("1");  // a sixth character is not taken
  EXPECT_EQ(hintLine(), "Typed: 7.911  A score from 1 to 10, with one decimal at most (like 7.9).");
  // The boxes still hold 7.9, but enter judges the typed text, so nothing is sent.
  s.press("enter");
  EXPECT_EQ(s.statusLine(), "! A score from 1 to 10, with one decimal at most (like 7.9).");
  EXPECT_EQ(service.count("POST", "/v1/categories/films/topics/t1/ratings"), 0u);
  // 7.911 shrinks to 7.91, then 7.9, then "7.", and each readable text becomes the score again.
  for (int i = 0; i < 3; ++i) s.press("backspace");
  EXPECT_EQ(hintLine(), "Typed: 7.") << "a point with nothing after it is still 7";
  EXPECT_EQ(scoreLine(), "■■■■■■■□□□ 7.0 / 10");
  s.press("backspace");
  s.press("backspace");
  EXPECT_EQ(hintLine(), "") << "emptied, the last good score stays";
  EXPECT_EQ(scoreLine(), "■■■■■■■□□□ 7.0 / 10");
  // Backspace on an empty text changes nothing, so the step starts from the kept 7 and gives 7.5.
  s.press("backspace");
  s.press("right");
  EXPECT_EQ(scoreLine(), "■■■■■■■◧□□ 7.5 / 10");
}

// From 0 to 10 only whole numbers count, so even "7." is refused, though the scale from 1 to 10
// reads it as 7. The score stays at the 7 read before the point came.
TEST_F(RateScreenTest, ALongScaleRefusesDecimals) {
  Session& s = rating(0, 10, 3);
  s.press("7");
  s.press(".");
  EXPECT_EQ(hintLine(), "Typed: 7.  A whole number from 0 to 10.");
  EXPECT_EQ(scoreLine(), "■■■■■■■□□□ 7 / 10");
}

// Left on empty boxes picks no score, so enter has nothing to save.
TEST_F(RateScreenTest, SavingNeedsAScore) {
  Session& s = rating(1, 10);
  s.press("left");
  s.press("enter");
  EXPECT_EQ(s.statusLine(), "! Pick a score first: → to fill the boxes, or type it.");
  EXPECT_EQ(service.count(), 2u) << "only home's reads";
}

// A refusal leaves the screen open with its score and note, and the same enter works again once
// the service accepts. The service's own message is shown both times.
TEST_F(RateScreenTest, ARefusedSaveKeepsEverythingForAnotherTry) {
  Session& s = rating(1, 10, 8);
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(422, R"({"message": "The topic is archived."})"));
  s.press("tab");
  s.press("ok");
  s.press("enter");
  EXPECT_EQ(s.statusLine(), "! The topic is archived.");
  EXPECT_EQ(s.pathLine(), "Plovrin › Rate");
  EXPECT_EQ(s.body(),
            "Rate Dune\n\n"
            "■■■■■■■■□□ 8.0 / 10\n\n\n"
            "Note\n"
            "ok ");
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(201, R"({"data": {"id": "r9", "score": 8}, "message": "Rated Dune 8."})"));
  s.press("enter");
  EXPECT_EQ(s.statusLine(), "Rated Dune 8.");
  EXPECT_EQ(s.pathLine(), "Plovrin");
}

// The enter is handled but its command is held back, which keeps the save pending while more keys
// arrive. Neither the step to the right nor the second enter may have an effect: one request goes
// out, with the score 5.
TEST_F(RateScreenTest, KeysWaitWhileASaveIsUnderWay) {
  Session& s = rating(1, 10, 5);
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(201, R"({"data": {"id": "r9", "score": 5}})"));
  const term::Cmd saving = s.sendOnly(testing::key("enter"));
  EXPECT_NE(s.body().find("\n\nSaving…"), std::string::npos);
  s.press("right");
  s.press("enter");
  s.settle(saving);
  EXPECT_EQ(service.requests("POST", "/v1/categories/films/topics/t1/ratings").size(), 1u);
  EXPECT_EQ(service.requests("POST", "/v1/categories/films/topics/t1/ratings").at(0).json()["overall_score"],
            5);
}

}  // namespace rate_screen_test
}  // namespace plovrin::tui

namespace plovrin::tui {
namespace rate_screen_test {

TEST_F(RateScreenTest, ATopicReplyWithoutItsIdsIsRatedWhereTheScreenWasOpened) {
  // With no id or categoryId in the reply, the path of the POST can only come from the ids the
  // topic screen was opened with. These replies must be set before onTopic(), which fetches at
  // once.
  service.on("GET", "/v1/categories/films/topics/t1",
             FakeService::json(200, R"({"data": {"name": "Dune", "scaleMin": 1, "scaleMax": 10,
               "canRate": true}})"));
  service.on("POST", "/v1/categories/films/topics/t1/ratings",
             FakeService::json(201, R"({"data": {"id": "r2", "score": 1}})"));
  Session& s = onTopic();
  s.press("r");
  // There is no earlier rating to start from, so this step lands on the minimum, 1.
  s.press("right");
  s.press("enter");
  EXPECT_EQ(service.count("POST", "/v1/categories/films/topics/t1/ratings"), 1u);
  EXPECT_EQ(s.statusLine(), "Rating saved.");
}

}  // namespace rate_screen_test
}  // namespace plovrin::tui
