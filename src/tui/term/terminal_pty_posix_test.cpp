// The system terminal on a real pseudo-terminal: a tiny program runs in a child process on the
// pty, and the test checks, from the other side, that raw mode, the alternate screen, the
// hidden cursor and bracketed paste are given back whichever way the program ends. The only
// waits are bounded waits for output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/pty_child.h"
#include "tui/term/program.h"
#include "tui/term/system_terminal.h"

namespace plovrin::tui::term {
namespace terminal_pty_test {

using namespace std::chrono_literals;

// The tiny program: shows its size, the keys it got and the background it was told; q quits,
// x throws, a aborts.
class TinyModel : public Model {
 public:
  std::string background = "none";
  Cmd init() override { return {}; }
  Cmd update(const Msg& msg) override {
    if (const auto* size = msg.as<WindowSizeMsg>()) {
      size_ = std::to_string(size->width) + "x" + std::to_string(size->height);
    } else if (const auto* key = msg.as<KeyMsg>()) {
      const std::string name = key->name();
      if (name == "q") return Quit();
      if (name == "x") throw std::runtime_error("broken model");
      if (name == "a") std::abort();
      keys_ += name;
    }
    return {};
  }
  std::string view() const override {
    return "ready " + size_ + " keys:" + keys_ + " bg:" + background + ".";
  }

 private:
  std::string size_;
  std::string keys_;
};

int runTinyProgram(bool askBackground) {
  auto terminal = openSystemTerminal();
  TinyModel model;
  if (askBackground) {
    if (const auto color = terminal->queryBackground(5s))
      model.background = (*color)[0] > 0.5 ? "light" : "dark";
  }
  return Program(*terminal).run(model) ? 0 : 3;
}

// Each mode the program set is unset after the last time it was set.
void expectScreenGivenBack(const std::string& output, const char* way) {
  for (const auto& [on, off] : {std::pair{"\x1b[?1049h", "\x1b[?1049l"}, std::pair{"\x1b[?25l", "\x1b[?25h"},
                                std::pair{"\x1b[?2004h", "\x1b[?2004l"}}) {
    const auto setAt = output.rfind(on);
    ASSERT_NE(setAt, std::string::npos) << way << ": never set " << on + 1;
    EXPECT_NE(output.find(off, setAt), std::string::npos) << way << ": not given back: " << off + 1;
  }
}

TEST(TerminalOnPty, QuitGivesTheTerminalBack) {
  PtyChild child([] { return runTinyProgram(false); });
  ASSERT_TRUE(child.waitFor("ready 80x24"));
  EXPECT_TRUE(child.rawNow());
  child.type("hq");
  const auto status = child.end();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(child.modeRestored());
  expectScreenGivenBack(child.output(), "quit");
}

TEST(TerminalOnPty, SignalsExceptionsAndCrashesGiveTheTerminalBack) {
  struct Way {
    std::string what;
    std::function<void(PtyChild&)> end;
    std::function<bool(int)> ended;
  };
  std::vector<Way> ways = {
      {"SIGTERM", [](PtyChild& c) { ::kill(c.pid(), SIGTERM); },
       [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGTERM; }},
      {"SIGHUP", [](PtyChild& c) { ::kill(c.pid(), SIGHUP); },
       [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGHUP; }},
      {"SIGINT", [](PtyChild& c) { ::kill(c.pid(), SIGINT); },
       [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGINT; }},
      {"an exception in update", [](PtyChild& c) { c.type("x"); },
       [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 3; }},
      {"abort in update", [](PtyChild& c) { c.type("a"); },
       [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGABRT; }},
  };
  // Every other signal that ends a process unless it is handled.
  for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
    ways.push_back({strsignal(signal), [signal](PtyChild& c) { ::kill(c.pid(), signal); },
                    [signal](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == signal; }});
  }
  for (const auto& way : ways) {
    PtyChild child([] { return runTinyProgram(false); });
    ASSERT_TRUE(child.waitFor("ready 80x24")) << way.what;
    way.end(child);
    const auto status = child.end();
    ASSERT_TRUE(status) << way.what;
    EXPECT_TRUE(way.ended(*status)) << way.what << ": status " << *status;
    EXPECT_TRUE(child.modeRestored()) << way.what;
    expectScreenGivenBack(child.output(), way.what.c_str());
  }
}

TEST(TerminalOnPty, AResizeReachesTheModel) {
  PtyChild child([] { return runTinyProgram(false); });
  ASSERT_TRUE(child.waitFor("ready 80x24"));
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(::ioctl(child.master(), TIOCSWINSZ, &size), 0);  // the kernel sends SIGWINCH
  ASSERT_TRUE(child.waitFor("ready 100x30"));
  child.type("q");
  ASSERT_TRUE(child.end());
}

TEST(TerminalOnPty, CtrlZGivesTheTerminalBackThenRedrawsEverything) {
  PtyChild child([] { return runTinyProgram(false); });
  ASSERT_TRUE(child.waitFor("ready 80x24"));
  child.type("\x1a");
  // A child alone in its session cannot be stopped (its process group is orphaned), so it goes
  // straight on: given back, then taken again and drawn whole.
  ASSERT_TRUE(child.waitFor("\x1b[?1049l"));
  ASSERT_TRUE(child.waitFor("\x1b[?1049h"));
  ASSERT_TRUE(child.waitFor("\x1b[2J"));
  ASSERT_TRUE(child.waitFor("ready 80x24 keys: "));
  EXPECT_TRUE(child.rawNow());
  child.type("q");
  ASSERT_TRUE(child.end());
  EXPECT_TRUE(child.modeRestored());
}

TEST(TerminalOnPty, TheBackgroundAnswerIsReadAndKeysTypedMeanwhileAreKept) {
  PtyChild child([] { return runTinyProgram(true); });
  ASSERT_TRUE(child.waitFor("\x1b]11;?"));
  child.type("k\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?62;22c");
  ASSERT_TRUE(child.waitFor("keys:k bg:light."));
  child.type("q");
  ASSERT_TRUE(child.end());
  EXPECT_TRUE(child.modeRestored());
}

TEST(TerminalOnPty, ATerminalThatAnswersOnlyAttributesIsNotWaitedFor) {
  PtyChild child([] { return runTinyProgram(true); });
  ASSERT_TRUE(child.waitFor("\x1b]11;?"));
  const auto start = std::chrono::steady_clock::now();
  child.type("\x1b[?1;2c");
  ASSERT_TRUE(child.waitFor("bg:none."));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "waited out the 5 s timeout";
  child.type("q");
  ASSERT_TRUE(child.end());
}

}  // namespace terminal_pty_test
}  // namespace plovrin::tui::term
