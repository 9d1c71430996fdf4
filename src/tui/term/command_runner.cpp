/*
 * Splits commands into those handled at once by the caller of start() and those given a thread of
 * their own. start() unfolds quits and batches and passes functions and sequences to spawn(),
 * whose thread walks the command in runToEnd(). Messages leave through deliver(), which checks the
 * shared context first. mutex_ guards the worker list alone, and threads are joined after it is
 * released.
 */
#include "tui/term/command_runner.h"

#include <exception>
#include <vector>

namespace plovrin::tui::term {

CommandRunner::CommandRunner(Sink sink) : sink_(std::move(sink)) {}

CommandRunner::~CommandRunner() { stop(); }

void CommandRunner::start(const Cmd& command) {
  switch (command.kind()) {
    case Cmd::Kind::none:
      return;
    case Cmd::Kind::quit:
      deliver(QuitRequest{});
      return;
    case Cmd::Kind::batch:
      for (const Cmd& child : command.children()) start(child);
      return;
    case Cmd::Kind::function:
    case Cmd::Kind::sequence:
      spawn(command);
      return;
  }
}

void CommandRunner::spawn(Cmd command) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  workers_.push_back({std::thread([this, command = std::move(command), done] {
                        runToEnd(command);
                        // Set as the thread's last step, so a join in reap() waits for little more
                        // than the thread's exit.
                        done->store(true);
                      }),
                      done});
}

// Runs a command on this thread until it and everything it holds has finished.
void CommandRunner::runToEnd(const Cmd& command) {
  if (context_.cancelled()) return;
  switch (command.kind()) {
    case Cmd::Kind::none:
      return;
    case Cmd::Kind::quit:
      deliver(QuitRequest{});
      return;
    case Cmd::Kind::function:
      try {
        deliver(command.function()(context_));
      } catch (const std::exception& e) {
        deliver(CommandFailure{e.what()});
      } catch (...) {
        deliver(CommandFailure{"unknown exception"});
      }
      return;
    case Cmd::Kind::sequence:
      for (const Cmd& child : command.children()) runToEnd(child);
      return;
    case Cmd::Kind::batch: {
      std::vector<std::thread> threads;
      threads.reserve(command.children().size());
      // Capturing child by reference works because the joins below finish before command can go
      // away.
      for (const Cmd& child : command.children()) threads.emplace_back([this, &child] { runToEnd(child); });
      for (auto& thread : threads) thread.join();
      return;
    }
  }
}

void CommandRunner::deliver(Msg msg) {
  if (msg.empty() || context_.cancelled()) return;
  sink_(std::move(msg));
}

void CommandRunner::reap() {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Taken before the splice, which moves the node into finished; stepping on from it
      // afterwards would walk the wrong list.
      auto next = std::next(it);
      if (it->done->load()) finished.splice(finished.end(), workers_, it);
      it = next;
    }
  }
  for (auto& worker : finished) worker.thread.join();
}

void CommandRunner::cancel() { context_.cancel(); }

void CommandRunner::stop() {
  cancel();
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // Leaves workers_ empty, so the destructor's stop() after an explicit one joins nothing twice.
    all.swap(workers_);
  }
  for (auto& worker : all) worker.thread.join();
}

// Counts finished threads too, until reap() or stop() takes them out.
std::size_t CommandRunner::running() {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

}  // namespace plovrin::tui::term
