// Runs commands on background threads and hands each message to a sink (the loop's queue). A
// sequence runs on one thread, delivering each message before starting the next command; a
// quit inside one is delivered as QuitRequest, in its place. A command that throws ends the
// program with CommandFailure instead of taking the process down. stop() cancels the shared
// Context and joins every thread: no thread outlives the runner.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/context.h"
#include "tui/term/cmd.h"
#include "tui/term/msg.h"

namespace plovrin::tui::term {

struct QuitRequest {};
struct CommandFailure {
  std::string what;
};

class CommandRunner {
 public:
  // Called from the runner's threads; must be thread-safe.
  using Sink = std::function<void(Msg)>;

  explicit CommandRunner(Sink sink);
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Starts a function, batch or sequence in the background (a batch's commands each on their
  // own). A quit given here is delivered through the sink like any message.
  void start(const Cmd& command);
  // Joins the threads whose command has finished.
  void reap();
  // Tells every command to give up; messages after this are dropped.
  void cancel();
  // cancel(), then waits for every thread.
  void stop();

  std::size_t running();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void spawn(Cmd command);
  void runToEnd(const Cmd& command);
  void deliver(Msg msg);

  Sink sink_;
  Context context_ = Context::background();
  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace plovrin::tui::term
