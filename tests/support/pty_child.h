// A child process on a pseudo-terminal of 80x24, for tests that drive a program through a real
// terminal from the other side: what the child writes is read back with bounded waits, keys are
// typed into it, and the terminal's mode is compared with the one it had before the child ran.
// POSIX only.
//
//   PtyChild child([] { return runTheProgram(); });  // before any thread of the test starts
//   ASSERT_TRUE(child.waitFor("ready"));
//   child.type("q");
//   const auto status = child.end();
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace plovrin {

class PtyChild {
 public:
  // Forks at once: the child makes the pty its controlling terminal and its stdio, runs `body` and
  // exits with what it returns. Start it before the test starts a thread (a FakeService does), so
  // that the child is a copy of a process with one thread.
  explicit PtyChild(const std::function<int()>& body) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &original_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::login_tty(::dup(slave_));
      ::close(slave_);
      ::_exit(body());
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
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Reads output until `text` appears after what earlier waits consumed; false after 10 s.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

  // Waits (bounded, 10 s) for the child to end and reads what it wrote last; its wait status.
  std::optional<int> end() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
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

  // The terminal's mode now is the one it had before the child ran.
  bool modeRestored() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag &&
           now.c_oflag == original_.c_oflag;
  }
  // The terminal is in raw mode: no line editing, echo or signals from keys.
  bool rawNow() const {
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

}  // namespace plovrin
