// The starter group against a fake service: whether the setup is done, the kinds it offers, the
// dimensions each kind is made with, and the mistakes caught before or after the kinds are read.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Four kinds the setup offers and one it does not: a game with two dimensions chosen by
// default, a book with none chosen, a place with no dimensions, a movie with one.
constexpr const char* kStarterPresetsReply = R"({"categoryPresets": [
    {"key": "game", "name": "Games", "label": "Video games", "starter": true, "scale": 10, "dimensions": [
      {"key": "story", "name": "Story", "weight": 2, "core": true},
      {"key": "visuals", "name": "Visuals", "weight": 1, "core": false},
      {"key": "gameplay", "name": "Gameplay", "weight": 3, "core": true}]},
    {"key": "wine", "name": "Wine", "label": "Wine", "starter": false, "scale": 100, "dimensions": []},
    {"key": "book", "name": "Books", "label": "Books", "starter": true, "scale": 5, "dimensions": [
      {"key": "prose", "name": "Prose", "weight": 1, "core": false},
      {"key": "plot", "name": "Plot", "weight": 1, "core": false}]},
    {"key": "place", "name": "Places", "label": "Places", "starter": true, "scale": 10},
    {"key": "movie", "name": "Movies", "label": "Movies", "starter": true, "scale": 10, "dimensions": [
      {"key": "acting", "name": "Acting", "weight": 1, "core": true}]}]})";

// Answers the read of the kinds, which both the kinds and the complete commands need. The tests of
// complete send their POST to the same path, so replies and counts there are told apart by method.
class StarterCommand : public CommandTest {
 protected:
  void presets() { service.on("GET", "/v1/starter", FakeService::json(200, kStarterPresetsReply)); }
};

TEST_F(StarterCommand, StatusSaysWhetherTheSetupIsDone) {
  service.on("GET", "/v1/starter/status",
             FakeService::json(200, R"({"complete": false, "showCard": true, "locale": "en"})"));
  EXPECT_EQ(run({"starter", "status"}).out,
            "The setup is not done yet: plovrin starter kinds shows what it offers.\n");
  // The JSON form passes on showCard and locale as well, which the plain sentence leaves out.
  EXPECT_EQ(run({"--json", "starter", "status"}).out,
            "{\n  \"complete\": false,\n  \"showCard\": true,\n  \"locale\": \"en\"\n}\n");

  // Registering the route again puts this reply in place of the earlier one. It has no locale, and
  // the command has to cope with that.
  service.on("GET", "/v1/starter/status", FakeService::json(200, R"({"complete": true, "showCard": false})"));
  EXPECT_EQ(run({"starter", "status"}).out, "The setup is done.\n");
}

TEST_F(StarterCommand, KindsListOnlyWhatTheSetupOffers) {
  presets();
  auto plain = run({"starter", "kinds"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // Wine is missing because its starter field is false. The rest keep the service's order, and so
  // do the dimensions: gameplay stays last in spite of the largest weight. The row for place has
  // an empty last cell, so it ends in the gap between columns.
  EXPECT_EQ(plain.out,
            "KIND   NAME         DIMENSIONS (* chosen by default)\n"
            "game   Video games  story* visuals gameplay*\n"
            "book   Books        prose plot\n"
            "place  Places       \n"
            "movie  Movies       acting*\n");
  // Quiet output follows the same filter and order, so its lines can serve as arguments to
  // complete.
  EXPECT_EQ(run({"starter", "kinds", "-q"}).out, "game\nbook\nplace\nmovie\n");
  auto json = run({"--json", "starter", "kinds"});
  // The filter has to work on the JSON form too, not just on the table.
  EXPECT_EQ(json.out.find("wine"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("label": "Video games")"), std::string::npos) << json.out;
}

TEST_F(StarterCommand, CompleteSendsTheDimensionsOfEachKind) {
  presets();
  // The message is empty, so the command falls back to its own words, checked in the loop below.
  service.on("POST", "/v1/starter", FakeService::json(200, R"({"message": ""})"));
  struct Case {
    std::vector<std::string> args;
    std::string body;
  };
  // In turn: the defaults of game; named keys in their place; keys neither trimmed nor checked;
  // book falling back to its first dimension while place, having none, gets no entry; place alone,
  // which leaves an empty object; and a pair for a kind not asked for, which is dropped, next to
  // "plot", which is passed on although movie does not have it.
  const std::vector<Case> cases = {
      {{"game"}, R"({"types": ["game"], "dimensions": {"game": ["story", "gameplay"]}})"},
      {{"game", "--dimensions", "game=story,visuals"},
       R"({"types": ["game"], "dimensions": {"game": ["story", "visuals"]}})"},
      // Taken as typed: the service judges the keys.
      {{"game", "--dimensions", "game= story,,nope"},
       R"({"types": ["game"], "dimensions": {"game": [" story", "", "nope"]}})"},
      {{"book", "place", "movie"},
       R"({"types": ["book", "place", "movie"], "dimensions": {"book": ["prose"], "movie": ["acting"]}})"},
      {{"place"}, R"({"types": ["place"], "dimensions": {}})"},
      {{"movie", "--dimensions", "game=story", "--dimensions", "movie=plot"},
       R"({"types": ["movie"], "dimensions": {"movie": ["plot"]}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"starter", "complete"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Your categories are ready.\n");
    // Completing first reads the kinds and then posts, so the last request is the one that carries
    // the body.
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(StarterCommand, AKindTheSetupDoesNotOfferIsRefusedBeforeAnythingIsMade) {
  presets();
  // Three ways to miss: wine is in the reply but not meant for the setup, "Game" differs in its
  // capital, and "drinks" is unknown. The valid game in front of each shows that a good kind is
  // not made on its own.
  for (const std::string kind : {"wine", "Game", "drinks"}) {
    auto result = run({"starter", "complete", "game", kind});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: the setup offers no kind \"" + kind +
                              "\"; plovrin starter kinds lists them\n" + kUsageHint);
  }
  // Counts the POSTs alone, because each run did read the kinds before it could refuse.
  EXPECT_EQ(service.count("POST", "/v1/starter"), 0u);
}

TEST_F(StarterCommand, MalformedDimensionsAreCaughtBeforeTheSignInCheck) {
  // The value has no "=", which can be seen without knowing the kinds. Code 2 while signed out
  // proves that it is looked at first.
  auto result = signedOut({"starter", "complete", "game", "--dimensions", "story,gameplay"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "Error: --dimensions looks like key=value, got \"story,gameplay\"\n" + kUsageHint);
  // Without a kind the argument count fails, again ahead of the sign-in; with a valid kind, on the
  // next line, the sign-in is what is missing.
  EXPECT_EQ(signedOut({"starter", "complete"}).code, 2);
  EXPECT_EQ(signedOut({"starter", "complete", "game"}).code, 4);
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(StarterCommand, DismissSaysItsOwnWords) {
  // The service does send a message here, and neither the plain nor the JSON form may show it.
  service.on("DELETE", "/v1/starter/card", FakeService::json(200, R"({"message": "Card dismissed."})"));
  auto result = run({"starter", "dismiss"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "No more reminders.\n");
  EXPECT_EQ(run({"--json", "starter", "dismiss"}).out, "{\n  \"message\": \"No more reminders.\"\n}\n");
}

}  // namespace
}  // namespace plovrin
