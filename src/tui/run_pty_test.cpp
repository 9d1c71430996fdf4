// The interactive mode on a real pseudo-terminal: Run() in a child process on the pty, against a
// scripted service in this one. The test sees home, opens the Library, quits with q, and checks
// that the terminal is given back. The only waits are bounded waits for output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "api/client.h"
#include "fake_service/fake_service.h"
#include "tui/run.h"

namespace plovrin::tui {
namespace {

using namespace std::chrono_literals;

// Runs the mode on this process's terminal against the service whose port arrives on `portPipe`.
int runInteractiveMode(int portPipe) {
  int port = 0;
  if (::read(portPipe, &port, sizeof port) != sizeof port) return 4;
  api::ClientOptions client;
  client.BaseURL = "http://127.0.0.1:" + std::to_string(port);
  client.Token = "t0k";
  Options options;
  options.Client = std::make_shared<api::Client>(client);
  const platform::Environment environment = [](std::string_view name) -> std::string {
    if (name == "NO_COLOR") return "1";
    if (name == "TERM") return "xterm-256color";
    return "";
  };
  return Run(options, environment) ? 0 : 3;
}

class ModeOnPty {
 public:
  // The child is started before the service, so that it forks a process with no threads.
  ModeOnPty() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int ports[2];
    if (::pipe(ports) != 0) throw std::runtime_error("pipe");
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &original_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::close(ports[1]);
      ::login_tty(::dup(slave_));
      ::close(slave_);
      ::_exit(runInteractiveMode(ports[0]));
    }
    ::close(ports[0]);
    portPipe_ = ports[1];
  }
  ~ModeOnPty() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(portPipe_);
    ::close(master_);
    ::close(slave_);
  }

  void connect(const FakeService& service) {
    const int port = service.port();
    ASSERT_EQ(::write(portPipe_, &port, sizeof port), static_cast<ssize_t>(sizeof port));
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

  std::optional<int> end() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        while (readSome(0)) {
        }
        return status;
      }
      readSome(10);
    }
    return std::nullopt;
  }

  bool modeRestored() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag;
  }
  const std::string& output() const { return output_; }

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
  int portPipe_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios original_{};
  std::string output_;
  std::size_t seen_ = 0;
};

TEST(InteractiveModeOnPty, ShowsHomeOpensTheLibraryAndQuitsWithQ) {
  ModeOnPty child;
  FakeService service;
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 2})"));
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": [{"id": "f", "name": "Films"}]})"));
  child.connect(service);

  ASSERT_TRUE(child.waitFor("Hi Mara.")) << child.output();
  ASSERT_TRUE(child.waitFor("Notifications (2 unread)")) << child.output();
  child.type("l");
  ASSERT_TRUE(child.waitFor("Films")) << child.output();
  child.type("q");
  const auto status = child.end();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(child.modeRestored());
  const auto enteredAt = child.output().rfind("\x1b[?1049h");
  ASSERT_NE(enteredAt, std::string::npos);
  EXPECT_NE(child.output().find("\x1b[?1049l", enteredAt), std::string::npos) << "alternate screen left";
  EXPECT_EQ(child.output().find("\x1b[38;"), std::string::npos) << "NO_COLOR: no colours";
}

}  // namespace
}  // namespace plovrin::tui
