// The shell: keys that work everywhere, moving on the stack, stale screens reloading, answers
// finding their screen, errors and signing out, and the frame (path line, status, key help).
#include "tui/shell.h"

#include <gtest/gtest.h>

#include "api/service_error.h"
#include "support/tui_testing.h"
#include "tui/frame.h"
#include "tui/home_screen.h"
#include "tui/login_screen.h"

namespace plovrin::tui {
namespace {

using testing::key;
using testing::Session;

// A screen that records what reaches it.
class Probe : public Screen, public Reloader {
 public:
  explicit Probe(std::string title, bool typing = false) : title_(std::move(title)), typing_(typing) {}

  // One binding of its own, which shows where a screen's keys go in the help page and the key
  // line.
  std::vector<Binding> keys() const override { return {kKeyOpen}; }
  term::Cmd load(const Env&) override {
    ++loads;
    return nullptr;
  }
  term::Cmd reload(const Env&) override {
    ++reloads;
    return nullptr;
  }
  std::string title() const override { return title_; }
  bool typing() const override { return typing_; }
  term::Cmd update(const Env&, const term::Msg& msg) override {
    if (const auto* k = msg.as<term::KeyMsg>()) keysSeen += k->name();
    if (const auto* done = msg.as<Done>()) {
      ++answers;
      // Tells only about the latest answer: whether it still carried a value when it came through
      // the shell.
      valueSeen = done->value.has_value();
    }
    return nullptr;
  }
  std::string view(const Env&) const override { return title_ + " body"; }

  int loads = 0;
  int reloads = 0;
  int answers = 0;
  bool valueSeen = false;
  std::string keysSeen;

 private:
  std::string title_;
  bool typing_;
};

// A service answering the home screen's reads.
struct HomeService {
  // Routes for what the home screen loads. As a base of the fixture it is built before the
  // session, which starts on that screen.
  HomeService() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara", "username": "mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  }
  FakeService service;
};

// A session signed in, on home.
class ShellTest : public ::testing::Test, protected HomeService {
 public:
  // The test shares the probe with the stack, so its counters can still be read after it has been
  // popped.
  std::shared_ptr<Probe> pushProbe(std::string title, bool typing = false) {
    auto probe = std::make_shared<Probe>(std::move(title), typing);
    session.send(PushMsg{probe});
    return probe;
  }

  // Declared before the session because members are built in this order, and kept so that a test
  // can look at the client afterwards.
  Options options = testing::optionsFor(service);
  Session session{options};
};

TEST_F(ShellTest, EscGoesBackButNeverPastTheLastLayer) {
  auto films = pushProbe("Films");
  EXPECT_EQ(session.pathLine(), "Plovrin › Films");
  session.press("esc");
  EXPECT_EQ(session.pathLine(), "Plovrin");
  // Only the home layer is left, so back() returns without popping.
  session.press("esc");
  ASSERT_EQ(session.model().screens().size(), 1u);
  EXPECT_TRUE(dynamic_cast<HomeScreen*>(session.model().screens()[0].get()));
}

TEST_F(ShellTest, TypingScreensGetQAndQuestionMarkButCtrlCAndEscStillWork) {
  auto typing = pushProbe("Search", true);
  EXPECT_FALSE(session.press("q"));
  EXPECT_FALSE(session.press("?"));
  EXPECT_EQ(typing->keysSeen, "q?");
  // The result of press() tells whether the key ended the program. The session goes on taking keys
  // after that, so one test can check several.
  EXPECT_TRUE(session.press("ctrl+c"));
  session.press("esc");
  EXPECT_EQ(session.model().screens().size(), 1u);
  // On home, which takes no text, the same q quits.
  EXPECT_TRUE(session.press("q"));
}

TEST_F(ShellTest, HelpPageClosesOnAnyKeyButQuitKeys) {
  auto films = pushProbe("Films");
  session.press("?");
  // "enter open" is listed twice: once as the probe's own key and once among the six that the
  // shell adds to each help page.
  EXPECT_EQ(session.body(),
            "Keys\n\n"
            "enter  open\n"
            "↑/k    up\n"
            "↓/j    down\n"
            "enter  open\n"
            "esc    back\n"
            "?      keys\n"
            "q      quit");
  session.press("esc");  // only closes the page: no going back
  EXPECT_EQ(session.body(), "Films body");
  EXPECT_EQ(session.model().screens().size(), 2u);
  // Neither the question mark nor the esc that closed the page was passed on to the screen.
  EXPECT_EQ(films->keysSeen, "");
  session.press("?");
  EXPECT_TRUE(session.press("q"));
  session.press("?");
  EXPECT_TRUE(session.press("ctrl+c"));
}

TEST_F(ShellTest, PushClosesTheHelpPageReplaceAndResetDoNot) {
  session.press("?");
  pushProbe("Films");
  EXPECT_EQ(session.body(), "Films body");
  session.press("?");
  // Swaps the top layer under the open page: the path line shows the new screen at once while the
  // body still lists keys.
  session.send(ReplaceMsg{std::make_shared<Probe>("Books")});
  EXPECT_EQ(session.pathLine(), "Plovrin › Books");
  EXPECT_TRUE(session.body().starts_with("Keys"));
  // The whole stack is replaced. "Games" is now the bottom layer but no home screen, so it keeps
  // its crumb.
  session.send(ResetMsg{std::make_shared<Probe>("Games")});
  EXPECT_EQ(session.pathLine(), "Plovrin › Games");
  EXPECT_TRUE(session.body().starts_with("Keys"));
}

TEST_F(ShellTest, OnlyTheScreenComingBackOnTopReloads) {
  auto lower = pushProbe("Films");
  auto middle = pushProbe("Dune");
  pushProbe("Rate");
  // The stack is home, Films, Dune, Rate. Everything below Rate becomes stale, yet nothing reloads
  // until it is on top again.
  session.send(ChangedMsg{});
  session.press("esc");
  // The first esc uncovers Dune alone; Films is still covered and waits for the next one.
  EXPECT_EQ(middle->reloads, 1);
  EXPECT_EQ(lower->reloads, 0);
  session.press("esc");
  EXPECT_EQ(lower->reloads, 1);
  // Coming back again with nothing changed reloads nothing.
  pushProbe("Dune");
  // The flag of Films was cleared by its first reload, so the count stays at 1.
  session.press("esc");
  EXPECT_EQ(lower->reloads, 1);
}

TEST_F(ShellTest, AnswersFindTheirScreenAndErrorsReachTheStatusLine) {
  auto films = pushProbe("Films");
  const ScreenID filmsID = films->id();
  session.send(Done{filmsID, std::string("rows"), std::nullopt});
  EXPECT_EQ(films->answers, 1);
  EXPECT_TRUE(films->valueSeen);

  // Carries a value and an error together; the error wins and the value is taken out before the
  // screen sees the answer.
  session.send(Done{filmsID, std::string("rows"), api::serviceError(500, "Boom.\nTry later.")});
  EXPECT_EQ(films->answers, 2);
  EXPECT_FALSE(films->valueSeen) << "the value of a failed answer is dropped";
  // The status is a single line, so the line break in the message turns into "; ".
  EXPECT_EQ(session.statusLine(), "! Boom.; Try later.");

  session.press("esc");
  session.send(Done{filmsID, std::string("late"), api::serviceError(404, "gone")});
  EXPECT_EQ(films->answers, 2) << "a screen that left gets no answers";
  // A 404 gets a fixed text in place of the service's own "gone", and it shows although the screen
  // has left.
  EXPECT_EQ(session.statusLine(), "! Not found: it may have been deleted, or you cannot see it.");

  session.press("down");  // a key reaching a screen clears the status
  EXPECT_EQ(session.statusLine(), "");
}

TEST_F(ShellTest, AnErrorTextCannotDrawOnTheTerminal) {
  auto films = pushProbe("Films");
  session.send(Done{films->id(), {}, Error("bad \x1b]52;c;aGk=\x07 name")});
  // Control bytes come out in caret notation, each as the character 0x40 above it: 0x1b becomes
  // "^[" and 0x07 becomes "^G". Written raw, they would be a command to the terminal.
  EXPECT_EQ(session.statusLine(), "! bad ^[]52;c;aGk=^G name");
}

TEST_F(ShellTest, A401SignsOutInMemoryAndStartsSignIn) {
  service.on("POST", "/oauth/device/code", FakeService::json(500, R"({"message": "down"})"));
  auto films = pushProbe("Films");
  session.send(Done{films->id(), {}, api::serviceError(401, "Unauthenticated.")});
  // The 401 is dealt with before any screen is looked up, so not even the one that asked hears of
  // it.
  EXPECT_EQ(films->answers, 0);
  // The model works on the same client as these options, so the cleared tokens can be seen from
  // here.
  EXPECT_EQ(options.Client->token(), "");
  EXPECT_EQ(options.Client->refreshToken(), "");
  ASSERT_EQ(session.model().screens().size(), 1u);
  EXPECT_TRUE(dynamic_cast<LoginScreen*>(session.model().screens()[0].get()));
  EXPECT_EQ(session.pathLine(), "Plovrin › Sign in");
  EXPECT_EQ(session.statusLine(), "! You are signed out. Sign in again.");
}

TEST_F(ShellTest, StatusShowsUnderTheHelpPage) {
  session.press("?");
  // A status message leaves the help page open; the status has its own line below the body.
  session.send(StatusMsg{"Saved.", false});
  EXPECT_TRUE(session.body().starts_with("Keys"));
  EXPECT_EQ(session.statusLine(), "Saved.");
}

TEST_F(ShellTest, FrameWithoutColourCarriesNoColour) {
  session.send(StatusMsg{"Nope.", true});
  const std::string raw = session.model().view();
  // "38;" begins an extended foreground colour in an escape sequence. The raw view is searched for
  // that alone, since bold is still allowed without colour.
  EXPECT_EQ(raw.find("38;"), std::string::npos) << raw;
  EXPECT_EQ(session.frame(),
            "Plovrin\n\n"
            "Hi Mara.\n\n"
            "› Library  l\n"
            "  Search  /\n"
            "  Collections  c\n"
            "  Notifications  n\n"
            "  Quick add  a\n\n"
            "! Nope.\n"
            "l / c n a go • esc back • ? keys • q quit");
}

// Sets just a width and styles without colour; the rest keeps its defaults, so these tests need no
// service.
Env sizedEnv(int width) {
  Env env;
  env.width = width;
  env.styles = newStyles(false);
  return env;
}

// The full line is 32 columns wide, so at 31 "Plovrin" gives way to the ellipsis, leaving 26. At
// 20 "Library" goes too, leaving 16. The last crumb stays even where it does not fit, as at 3, and
// a width of 0 sets no limit.
TEST(Frame, PathLineLosesCrumbsFromTheFront) {
  const std::vector<std::string> crumbs{"Plovrin", "Library", "Films", "Dune"};
  struct Case {
    int width;
    const char* want;
  } cases[] = {
      {0, "Plovrin › Library › Films › Dune"},
      {40, "Plovrin › Library › Films › Dune"},
      {31, "… › Library › Films › Dune"},
      {20, "… › Films › Dune"},
      {3, "… › Dune"},
  };
  for (const auto& c : cases) EXPECT_EQ(breadcrumb(sizedEnv(c.width), crumbs), c.want) << c.width;
}

// All four items take 39 columns with their separators: 10, 8, 6 and 6, plus three times 3. One
// column less drops "q quit" whole, and at 9 not even the first item fits, so the line is empty. A
// width of 0 sets no limit.
TEST(Frame, KeyHelpKeepsOnlyWholeItems) {
  const std::vector<Binding> bindings{kKeyOpen, kKeyBack, kKeyHelp, kKeyQuit};
  struct Case {
    int width;
    const char* want;
  } cases[] = {
      {0, "enter open • esc back • ? keys • q quit"},
      {39, "enter open • esc back • ? keys • q quit"},
      {38, "enter open • esc back • ? keys"},
      {10, "enter open"},
      {9, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shortHelp(sizedEnv(c.width), bindings), c.want) << c.width;
}

}  // namespace
}  // namespace plovrin::tui
