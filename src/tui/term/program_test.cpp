// The loop on a fake terminal: messages in the order they happen, sequences in order, batches
// side by side, quit waiting for background work, and the terminal given back on every way out.
#include "tui/term/program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace plovrin::tui::term {
namespace program_test {

using namespace std::chrono_literals;

// A terminal whose input the test scripts. It logs what was asked of it, and every timeout the
// loop waited with, so that a test can tell an idle loop from a polling one.
class FakeTerminal : public Terminal {
 public:
  void push(TerminalEvent event) {
    // Events may be pushed before run() starts or from inside update(): they stay in order until a
    // wait() takes them, one event for each call.
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  void type(std::string bytes) { push({.kind = TerminalEvent::input, .bytes = std::move(bytes)}); }
  void setSize(TerminalSize size) {
    std::lock_guard lock(mutex_);
    // Changes only what size() reports. The loop does not look until it handles an event such as
    // resized, so a test sets the size first and pushes the event after it.
    size_ = size;
  }

  Status enter() override {
    record("enter");
    return ok();
  }
  void leave() override { record("leave"); }
  TerminalSize size() override {
    std::lock_guard lock(mutex_);
    return size_;
  }
  Status write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    written_ += bytes;
    return ok();
  }
  Result<TerminalEvent> wait(std::optional<std::chrono::milliseconds> timeout) override {
    std::unique_lock lock(mutex_);
    // Noted before blocking, so the list also has the waits that ended by an event. An empty
    // optional stands for a wait without limit.
    timeouts_.push_back(timeout);
    // The flag remembers a wake() that came while nobody was waiting, so the message posted with
    // it is not left lying until the next event.
    const auto ready = [&] { return !events_.empty() || woken_; };
    if (timeout) {
      if (!changed_.wait_for(lock, *timeout, ready)) return TerminalEvent{.kind = TerminalEvent::timedOut};
    } else {
      changed_.wait(lock, ready);
    }
    // Scripted events go before a wake. When both are there, woken_ stays set and the next wait
    // returns at once.
    if (events_.empty()) {
      woken_ = false;
      return TerminalEvent{.kind = TerminalEvent::woken};
    }
    TerminalEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void suspend() override { record("suspend"); }
  // Only logs, so the test process lives on and the loop's way out after a signal can be checked.
  void endBySignal(int signal) override { record("end by " + std::to_string(signal)); }
  std::optional<RgbLevels> queryBackground(std::chrono::milliseconds) override { return std::nullopt; }

  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::string written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  std::vector<std::optional<std::chrono::milliseconds>> timeouts() {
    std::lock_guard lock(mutex_);
    return timeouts_;
  }

 private:
  void record(std::string what) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(what));
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TerminalEvent> events_;
  bool woken_ = false;
  // Why the first message in these tests is "size 20x5".
  TerminalSize size_{20, 5};
  std::string written_;
  std::vector<std::string> log_;
  std::vector<std::optional<std::chrono::milliseconds>> timeouts_;
};

// A message of the program's own.
struct Note {
  std::string text;
};

Cmd note(std::string text) {
  // The text is captured by value because the command runs after note() has returned.
  return [text] { return Note{text}; };
}

// Records every message it gets as text; what it answers is up to the test.
class RecordingModel : public Model {
 public:
  Cmd first;
  // By default "q" quits and everything else is answered with an empty command. Tests replace this
  // to react to a message at the moment it is delivered.
  std::function<Cmd(const std::string&)> answer = [](const std::string& seen) {
    return seen == "key q" ? Quit() : Cmd();
  };
  std::vector<std::string> seen;

  Cmd init() override { return first; }
  Cmd update(const Msg& msg) override {
    if (const auto* key = msg.as<KeyMsg>()) {
      seen.push_back("key " + key->name());
    } else if (const auto* paste = msg.as<PasteMsg>()) {
      seen.push_back("paste " + paste->text);
    } else if (const auto* size = msg.as<WindowSizeMsg>()) {
      seen.push_back("size " + std::to_string(size->width) + "x" + std::to_string(size->height));
    } else if (const auto* own = msg.as<Note>()) {
      seen.push_back(own->text);
    } else {
      // A message of an unexpected type still leaves an entry, so the exact comparisons of seen
      // fail instead of missing it.
      seen.push_back("?");
    }
    // The answer gets a reference into seen, so it must not add to that vector while it still uses
    // its argument.
    return answer(seen.back());
  }
  // The text changes with every message, so each frame tells how many messages had been handled
  // when it was drawn.
  std::string view() const override { return "seen " + std::to_string(seen.size()); }
};

// Counts the full redraws: the renderer writes this clear sequence only at the start of a complete
// frame, not when it updates single rows.
int clearsIn(const std::string& written) {
  int count = 0;
  for (auto at = written.find("\x1b[2J"); at != std::string::npos; at = written.find("\x1b[2J", at + 1))
    ++count;
  return count;
}

// Both reads are queued before the start, yet each is an event of its own: the size gives "seen
// 1", the first read's three keys give "seen 4", and the second read ends the loop. Both reads end
// on a complete sequence, so no bytes stay pending and no wait needs a timeout.
TEST(Program, DeliversKeysInOrderDrawsAndWaitsWithoutPolling) {
  FakeTerminal terminal;
  RecordingModel model;
  terminal.type("ab\x1b[A");
  terminal.type("\x1b[200~x y\x1b[201~q");
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_EQ(model.seen,
            (std::vector<std::string>{"size 20x5", "key a", "key b", "key up", "paste x y", "key q"}));
  EXPECT_EQ(terminal.log(), (std::vector<std::string>{"enter", "leave"}));
  // One frame for what waited at start, one for each read's messages; none after the quit.
  EXPECT_EQ(terminal.written(), "\x1b[m\x1b[H\x1b[2J\x1b[1Hseen 1\x1b[K\x1b[1Hseen 4\x1b[K");
  for (const auto& timeout : terminal.timeouts()) EXPECT_FALSE(timeout) << "waited with a timeout while idle";
}

// The single ESC stays pending until a wait of up to 20 ms times out and the decoder is told to
// flush. The later "\x1b[" and "A" are queued together, so the second read is there before the
// timeout can split the key.
TEST(Program, ALoneEscIsTheEscKeyOnceTheInputIsQuiet) {
  FakeTerminal terminal;
  RecordingModel model;
  model.answer = [&](const std::string& seen) -> Cmd {
    if (seen == "key esc") {
      // A sequence cut between two reads is still one key.
      terminal.type("\x1b[");
      terminal.type("A");
    }
    if (seen == "key up") terminal.type("q");
    return seen == "key q" ? Quit() : Cmd();
  };
  terminal.type("\x1b");
  ASSERT_TRUE(Program(terminal, {.escapeTimeout = 20ms}).run(model));
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "key esc", "key up", "key q"}));
}

// Without waiting, "2" would overtake the first command, which sleeps 50 ms. The batch inside the
// sequence shows that "4" also waits until the batch's own command is done.
TEST(Program, SequenceMessagesArriveInOrderEvenWhenTheFirstIsSlowest) {
  FakeTerminal terminal;
  RecordingModel model;
  model.first = Sequence({[](const Context& ctx) -> Msg {
                            (void)ctx.sleep(50ms);
                            return Note{"1"};
                          },
                          note("2"), Batch({note("3")}), note("4")});
  model.answer = [](const std::string& seen) { return seen == "4" ? Quit() : Cmd(); };
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "1", "2", "3", "4"}));
}

TEST(Program, BatchCommandsRunSideBySide) {
  FakeTerminal terminal;
  RecordingModel model;
  // A promise cannot be copied, so the command holds it through a shared pointer and stays
  // copyable itself.
  auto signalled = std::make_shared<std::promise<void>>();
  auto heard = signalled->get_future().share();
  // The first waits for the second: run one after the other, it would give up.
  model.first = Batch(
      {[heard]() -> Msg { return Note{heard.wait_for(10s) == std::future_status::ready ? "met" : "alone"}; },
       [signalled]() -> Msg {
         signalled->set_value();
         return Note{"signal"};
       }});
  int notes = 0;
  model.answer = [&](const std::string& seen) {
    // The size message is left out of the count by the short circuit. The second note quits,
    // whichever of the two commands delivers it.
    return seen != "size 20x5" && ++notes == 2 ? Quit() : Cmd();
  };
  ASSERT_TRUE(Program(terminal).run(model));
  // The two notes may arrive in either order, so the test only looks for "met" and does not
  // compare the whole list.
  EXPECT_NE(std::find(model.seen.begin(), model.seen.end(), "met"), model.seen.end());
}

// The hour-long sleep can end in time only by being cancelled. The command then still sets its
// flag, which shows that run() waited for it, while its "late" note finds no loop left to deliver
// it.
TEST(Program, QuitCancelsAndWaitsForBackgroundWork) {
  FakeTerminal terminal;
  RecordingModel model;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::promise<void>>();
  auto running = started->get_future().share();
  // "go" (and so the quit) comes only once the blocking command is under way.
  model.first = Batch({[finished, started](const Context& ctx) -> Msg {
                         started->set_value();
                         (void)ctx.sleep(std::chrono::hours(1));
                         finished->store(true);
                         return Note{"late"};
                       },
                       [running]() -> Msg {
                         running.wait();
                         return Note{"go"};
                       }});
  model.answer = [](const std::string& seen) { return seen == "go" ? Quit() : Cmd(); };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_TRUE(finished->load()) << "run() returned before its command";
  // A wide margin for slow machines, yet far below the hour that an uncancelled sleep would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "go"}));
}

// Here the quit is inside another command, so it cannot end the loop when the sequence is started:
// "a" must be delivered first, and the quit follows it through the queue.
TEST(Program, NothingIsDeliveredAfterAQuitInASequence) {
  FakeTerminal terminal;
  RecordingModel model;
  model.first = Sequence({note("a"), Quit(), note("b")});
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "a"}));
}

TEST(Program, AResizeIsAMessageAndRedrawsTheWholeFrame) {
  FakeTerminal terminal;
  RecordingModel model;
  model.answer = [&](const std::string& seen) -> Cmd {
    if (seen == "size 20x5") {
      // The size is changed before the event is pushed, because the loop asks for size() when it
      // handles the event, and sends a message only if the answer differs from the last one.
      terminal.setSize({30, 6});
      terminal.push({.kind = TerminalEvent::resized});
    }
    return seen == "size 30x6" ? Quit() : Cmd();
  };
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "size 30x6"}));
}

TEST(Program, CtrlZSuspendsAndTheFrameIsDrawnAgain) {
  FakeTerminal terminal;
  RecordingModel model;
  terminal.type("a");
  model.answer = [&](const std::string& seen) -> Cmd {
    // Two separate reads on purpose. The redraw comes after a batch of messages, so with ctrl+z
    // and "q" in one read the quit would come before the second full frame.
    if (seen == "key a") terminal.type(std::string("\x1a"));
    if (seen == "key a") terminal.type("q");
    return seen == "key q" ? Quit() : Cmd();
  };
  ASSERT_TRUE(Program(terminal).run(model));
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 20x5", "key a", "key q"}));
  EXPECT_EQ(terminal.log(), (std::vector<std::string>{"enter", "suspend", "leave"}));
  // One clear for the first frame and one for the frame after the suspension; the frame drawn
  // after "a" updates its row only.
  EXPECT_EQ(clearsIn(terminal.written()), 2);
}

TEST(Program, EveryWayOutGivesTheTerminalBack) {
  // One way to end the loop: arrange prepares a fresh terminal and model before run(), and both
  // the error text and the order of terminal calls must match exactly.
  struct Way {
    const char* what;
    std::function<void(FakeTerminal&, RecordingModel&)> arrange;
    std::string error;
    std::vector<std::string> log;
  };
  const std::vector<Way> ways = {
      {"update throws",
       [](FakeTerminal& terminal, RecordingModel& model) {
         terminal.type("x");
         model.answer = [](const std::string& seen) -> Cmd {
           // Thrown on the loop's own thread, so it leaves loop() as an exception and run() turns
           // it into the error.
           if (seen == "key x") throw std::runtime_error("bad state");
           return {};
         };
       },
       "the interactive mode failed: bad state",
       {"enter", "leave"}},
      {"a command throws",
       [](FakeTerminal&, RecordingModel& model) {
         // Thrown in the background, so it reaches the loop as a CommandFailure message, hence the
         // different wording of the error.
         model.first = []() -> Msg { throw std::runtime_error("boom"); };
       },
       "a background command failed: boom",
       {"enter", "leave"}},
      {"SIGTERM",
       [](FakeTerminal& terminal, RecordingModel&) {
         // The log has two leaves: one before ending by the signal, and one from finish(), reached
         // because the fake's endBySignal() returns.
         terminal.push({.kind = TerminalEvent::terminate, .signal = SIGTERM});
       },
       "ended by signal 15",
       {"enter", "leave", "end by 15", "leave"}},
      {"the input ends",
       [](FakeTerminal& terminal, RecordingModel&) { terminal.push({.kind = TerminalEvent::closed}); },
       "the terminal's input ended",
       {"enter", "leave"}},
  };
  for (const auto& way : ways) {
    FakeTerminal terminal;
    RecordingModel model;
    way.arrange(terminal, model);
    const Status status = Program(terminal).run(model);
    ASSERT_FALSE(status) << way.what;
    EXPECT_EQ(status.error().message(), way.error) << way.what;
    EXPECT_EQ(terminal.log(), way.log) << way.what;
  }
}

}  // namespace program_test
}  // namespace plovrin::tui::term
