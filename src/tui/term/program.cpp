/*
 * Feeds a model from one queue and draws what it shows. The loop's own thread fills the queue with
 * decoded input and window sizes, and commands fill it through post(), which also wakes the
 * terminal's wait. Each turn takes the whole queue, gives its messages to the model, starts the
 * commands that come back, writes at most one frame and then waits for the next terminal event.
 * The terminal must be entered before the loop starts, and finish() must follow it even after an
 * exception, since it both restores the terminal and stops the commands.
 */
#include "tui/term/program.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "tui/term/command_runner.h"
#include "tui/term/key_decoder.h"
#include "tui/term/renderer.h"

namespace plovrin::tui::term {

// One run of the loop: its queue, its commands, its frames.
class Program::Run {
 public:
  Run(Terminal& terminal, const ProgramOptions& options)
      : terminal_(terminal),
        options_(options),
        runner_([this](Msg msg) { post(std::move(msg)); }),
        size_(terminal.size()),
        renderer_(size_.width, size_.height) {}

  Status loop(Model& model) {
    {
      // Queued before the first command starts, so that the size always comes first.
      std::lock_guard lock(mutex_);
      queue_.push_back(WindowSizeMsg{size_.width, size_.height});
    }
    if (dispatch(model.init())) return ok();
    for (;;) {
      std::deque<Msg> messages;
      {
        std::lock_guard lock(mutex_);
        // Taking the queue out leaves the mutex free while messages are handled: suspend() locks
        // it again through resizeTo(), which would deadlock here, and post() would have to wait
        // for update().
        messages.swap(queue_);
      }
      for (Msg& msg : messages) {
        // A quit that was part of a larger command arrives as a message. The messages behind it in
        // this batch are dropped and no last frame is drawn.
        if (msg.is<QuitRequest>()) return ok();
        if (const auto* failure = msg.as<CommandFailure>())
          return errorf("a background command failed: {}", failure->what);
        if (const auto* key = msg.as<KeyMsg>(); key && options_.suspendOnCtrlZ && isCtrlZ(*key)) {
          suspend();
          continue;
        }
        if (dispatch(model.update(msg))) return ok();
      }
      if (const std::string frame = renderer_.render(model.view()); !frame.empty()) {
        PLOVRIN_CHECK(terminal_.write(frame));
      }
      runner_.reap();
      PLOVRIN_TRY(TerminalEvent event, terminal_.wait(inputTimeout()));
      if (auto status = handle(std::move(event)); !status || ended_) return status;
    }
  }

  // Called on the way out, whatever the way: gives the terminal back, then waits for commands.
  void finish() {
    terminal_.leave();
    runner_.stop();
  }

 private:
  static bool isCtrlZ(const KeyMsg& key) {
    return key.type == KeyType::runes && key.ctrl && !key.alt && !key.shift && key.runes == "z";
  }

  void post(Msg msg) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(msg));
    }
    // The loop may be blocked without a timeout, so a queued message alone would not be noticed.
    terminal_.wake();
  }

  // Starts a command; true when it is a quit, which ends the loop at once.
  bool dispatch(const Cmd& command) {
    if (command.kind() == Cmd::Kind::quit) return true;
    runner_.start(command);
    return false;
  }

  // While a cut-off sequence waits, wait only until the input has been quiet for the timeout.
  std::optional<std::chrono::milliseconds> inputTimeout() const {
    if (pending_.empty()) return std::nullopt;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
    // With a timeout of 50 ms, 20 ms of quiet leaves 30 and 80 ms gives 0, not -30. The cast
    // rounds the quiet time down, so 0 means that the full timeout has passed.
    return std::max(std::chrono::milliseconds(0), options_.escapeTimeout - waited);
  }

  void decode(bool flush) {
    DecodedInput decoded = decodeInput(pending_, flush);
    // What was not consumed stays as the start of the next read's bytes.
    pending_.erase(0, decoded.consumed);
    std::lock_guard lock(mutex_);
    for (auto& event : decoded.events) {
      std::visit([&](auto& value) { queue_.push_back(std::move(value)); }, event);
    }
  }

  void resizeTo(TerminalSize size) {
    const bool changed = size.width != size_.width || size.height != size_.height;
    size_ = size;
    renderer_.resize(size.width, size.height);
    if (!changed) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(WindowSizeMsg{size.width, size.height});
  }

  void suspend() {
    terminal_.suspend();
    renderer_.invalidate();
    resizeTo(terminal_.size());
  }

  Status handle(TerminalEvent event) {
    switch (event.kind) {
      case TerminalEvent::input:
        pending_ += event.bytes;
        lastInput_ = Clock::now();
        decode(false);
        return ok();
      case TerminalEvent::timedOut:
        // The time is worked out again, so that an early time-out leads to another wait, not to a
        // cut sequence.
        if (!pending_.empty() && inputTimeout() == std::chrono::milliseconds(0)) decode(true);
        return ok();
      case TerminalEvent::resized:
        resizeTo(terminal_.size());
        return ok();
      case TerminalEvent::woken:
        return ok();
      case TerminalEvent::suspend:
        suspend();
        return ok();
      case TerminalEvent::resumed:
        renderer_.invalidate();
        resizeTo(terminal_.size());
        return terminal_.enter();
      case TerminalEvent::terminate:
        // The terminal is restored first because endBySignal() may not return. If it does, the
        // error ends the loop and finish() calls leave() a second time, which leave() must allow.
        terminal_.leave();
        runner_.cancel();
        terminal_.endBySignal(event.signal);
        ended_ = true;
        return errorf("ended by signal {}", event.signal);
      case TerminalEvent::closed:
        return Error("the terminal's input ended");
    }
    return ok();
  }

  using Clock = std::chrono::steady_clock;

  Terminal& terminal_;
  const ProgramOptions& options_;
  // Guards queue_ alone; the loop's thread owns the other state. Both are declared before runner_,
  // whose callback uses them, so they are built before it and destroyed after it.
  std::mutex mutex_;
  std::deque<Msg> queue_;
  CommandRunner runner_;
  TerminalSize size_;
  Renderer renderer_;
  std::string pending_;  // input bytes of a sequence not yet complete
  Clock::time_point lastInput_;
  bool ended_ = false;
};

Program::Program(Terminal& terminal, ProgramOptions options) : terminal_(terminal), options_(options) {}

Status Program::run(Model& model) {
  if (auto entered = terminal_.enter(); !entered) {
    terminal_.leave();
    return wrap("take over the terminal: ", entered.error());
  }
  Status status = ok();
  {
    Run run(terminal_, options_);
    try {
      status = run.loop(model);
    } catch (const std::exception& e) {
      status = errorf("the interactive mode failed: {}", e.what());
    } catch (...) {
      status = Error("the interactive mode failed");
    }
    run.finish();
  }
  return status;
}

}  // namespace plovrin::tui::term
