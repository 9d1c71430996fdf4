// The interactive mode on a real pseudo-terminal: Run() in a child process on the pty, against a
// scripted service in this one. The test sees home, opens the Library, quits with q, and checks
// that the terminal is given back. The only waits are bounded waits for output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "api/client.h"
#include "fake_service/fake_service.h"
#include "support/pty_child.h"
#include "tui/run.h"

namespace plovrin::tui {
namespace {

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

// The mode in a child on a pseudo-terminal, told the service's port once the service is up: the
// child is started first, so that it forks a process with no threads.
class ModeOnPty : public PtyChild {
 public:
  ModeOnPty() : ModeOnPty(portPipe()) {}
  ~ModeOnPty() { ::close(portPipe_); }

  void connect(const FakeService& service) {
    const int port = service.port();
    ASSERT_EQ(::write(portPipe_, &port, sizeof port), static_cast<ssize_t>(sizeof port));
  }

 private:
  struct Pipe {
    int read = -1;
    int write = -1;
  };
  static Pipe portPipe() {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    return {ends[0], ends[1]};
  }
  explicit ModeOnPty(Pipe pipe)
      : PtyChild([pipe] {
          ::close(pipe.write);
          return runInteractiveMode(pipe.read);
        }),
        portPipe_(pipe.write) {
    ::close(pipe.read);
  }

  int portPipe_ = -1;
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

TEST(InteractiveModeOnPty, QuittingDoesNotWaitForARequestInFlight) {
  ModeOnPty child;
  FakeService service;
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  FakeReply slow = FakeService::json(200, R"({"data": [{"id": "f", "name": "Films"}]})");
  slow.delay = std::chrono::seconds(5);
  service.on("GET", "/v1/categories", slow);
  child.connect(service);

  ASSERT_TRUE(child.waitFor("Hi Mara.")) << child.output();
  child.type("l");
  // The request is recorded as it arrives, before its reply's delay.
  const auto askedBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (service.count("GET", "/v1/categories") == 0 && std::chrono::steady_clock::now() < askedBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(service.count("GET", "/v1/categories"), 1u);
  const auto quitAt = std::chrono::steady_clock::now();
  child.type("q");
  const auto status = child.end();
  const auto took = std::chrono::steady_clock::now() - quitAt;
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // Far from the five seconds the reply takes.
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_TRUE(child.modeRestored());
}

}  // namespace
}  // namespace plovrin::tui
