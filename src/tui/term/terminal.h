// The terminal the loop runs on, as an interface: the system's console (system_terminal.h) and
// the tests' fake one implement it.
//
// enter() takes the terminal over: raw input (keys arrive as typed, no echo, no signals from
// ctrl+c or ctrl+z), the alternate screen, a hidden cursor and bracketed paste. leave() gives it
// back as it was; it is safe to call more than once, and the program calls it on every way out.
// wait() blocks, using no CPU, until something happens: input, a signal, a wake() from another
// thread, or the timeout.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin::tui::term {

// Red, green and blue in 0..1.
using RgbLevels = std::array<double, 3>;

struct TerminalSize {
  int width = 80;
  int height = 24;
};

struct TerminalEvent {
  enum Kind {
    input,      // bytes were read
    resized,    // the window changed size
    woken,      // wake() was called
    timedOut,   // the timeout passed with nothing else
    suspend,    // the user asked to stop the program for now (SIGTSTP)
    resumed,    // the program was continued after being stopped from outside (SIGCONT)
    terminate,  // a signal asks the program to end (SIGINT, SIGTERM, SIGHUP)
    closed,     // the input ended: the terminal is gone
  };
  Kind kind = timedOut;
  std::string bytes;  // for input
  int signal = 0;     // for terminate
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual Status enter() = 0;
  virtual void leave() = 0;
  virtual TerminalSize size() = 0;
  virtual Status write(std::string_view bytes) = 0;
  // No timeout waits for as long as it takes.
  virtual Result<TerminalEvent> wait(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Makes a wait() in progress (or the next one) return `woken`. Safe from any thread.
  virtual void wake() = 0;
  // Stops the program until it is continued, with the terminal given back meanwhile; on return
  // the terminal is entered again (its screen content is then unknown).
  virtual void suspend() = 0;
  // After leave(): ends the process the way `signal` would have, so that whoever started it
  // sees it killed by that signal. Returns only where that cannot be done (a fake terminal).
  virtual void endBySignal(int signal) = 0;
  // The terminal's background colour as red, green and blue in 0..1, if it answers the question
  // within the timeout. Input typed meanwhile is kept for the next wait().
  virtual std::optional<RgbLevels> queryBackground(std::chrono::milliseconds timeout) = 0;
};

}  // namespace plovrin::tui::term
