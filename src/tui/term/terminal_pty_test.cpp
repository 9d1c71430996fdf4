// The system terminal on a real pseudo-terminal: a tiny program runs in a child process on the
// pty, and the test checks, from the other side, that raw mode, the alternate screen, the
// hidden cursor and bracketed paste are given back whichever way the program ends. The only
// waits are bounded waits for output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "tui/term/program.h"
#include "tui/term/system_terminal.h"

namespace plovrin::term {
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

class PtyChild {
 public:
  explicit PtyChild(bool askBackground = false) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &original_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::login_tty(::dup(slave_));  // the pty becomes the child's controlling terminal and stdio
      ::close(slave_);
      ::_exit(runTinyProgram(askBackground));
    }
  }
  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  // Reads output until `text` appears after what earlier waits consumed; false after 10 s.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      if (const auto at = output_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits (bounded) for the child to end and reads what it wrote last.
  std::optional<int> end() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        ended_ = true;
        while (readSome(0)) {
        }
        return status;
      }
      readSome(10);  // keeps the pty from filling up while waiting
    }
    return std::nullopt;
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  const std::string& output() const { return output_; }

  // The terminal's mode now is the one it had before the program ran.
  bool modeRestored() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag &&
           now.c_oflag == original_.c_oflag;
  }
  bool rawNow() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }

 private:
  bool readSome(int milliseconds) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios original_{};
  std::string output_;
  std::size_t seen_ = 0;
};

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
  PtyChild child;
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
    const char* what;
    std::function<void(PtyChild&)> end;
    std::function<bool(int)> ended;
  };
  const std::vector<Way> ways = {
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
  for (const auto& way : ways) {
    PtyChild child;
    ASSERT_TRUE(child.waitFor("ready 80x24")) << way.what;
    way.end(child);
    const auto status = child.end();
    ASSERT_TRUE(status) << way.what;
    EXPECT_TRUE(way.ended(*status)) << way.what << ": status " << *status;
    EXPECT_TRUE(child.modeRestored()) << way.what;
    expectScreenGivenBack(child.output(), way.what);
  }
}

TEST(TerminalOnPty, AResizeReachesTheModel) {
  PtyChild child;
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
  PtyChild child;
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
  PtyChild child(true);
  ASSERT_TRUE(child.waitFor("\x1b]11;?"));
  child.type("k\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?62;22c");
  ASSERT_TRUE(child.waitFor("keys:k bg:light."));
  child.type("q");
  ASSERT_TRUE(child.end());
  EXPECT_TRUE(child.modeRestored());
}

TEST(TerminalOnPty, ATerminalThatAnswersOnlyAttributesIsNotWaitedFor) {
  PtyChild child(true);
  ASSERT_TRUE(child.waitFor("\x1b]11;?"));
  const auto start = std::chrono::steady_clock::now();
  child.type("\x1b[?1;2c");
  ASSERT_TRUE(child.waitFor("bg:none."));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "waited out the 5 s timeout";
  child.type("q");
  ASSERT_TRUE(child.end());
}

}  // namespace terminal_pty_test
}  // namespace plovrin::term
