// The loop of the interactive mode. run() takes the terminal over, starts the model's first
// command, sends a WindowSizeMsg with the terminal's size, then delivers messages one at a time:
// keys and pastes as decoded from the input, window sizes, and what commands return. After the
// messages that are waiting have been handled it draws the view (only the lines that changed)
// and blocks until the terminal or a command has something new: an idle program uses no CPU.
//
// It returns when the model quits (ok), when the terminal fails or its input ends, or when the
// model or a command throws (an error); in every case the terminal is given back and every
// command has returned first. SIGINT, SIGTERM and SIGHUP give the terminal back and end the
// process by that signal. ctrl+z (the key, raw mode sends no signal) and SIGTSTP suspend the
// program with the terminal given back; on resume the whole frame is drawn again.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "support/result.h"
#include "tui/term/cmd.h"
#include "tui/term/model.h"
#include "tui/term/msg.h"
#include "tui/term/terminal.h"

namespace plovrin::tui::term {

struct ProgramOptions {
  // How long an ESC may wait for the rest of a sequence before it counts as the esc key.
  std::chrono::milliseconds escapeTimeout{50};
  // ctrl+z suspends the program instead of reaching the model.
  bool suspendOnCtrlZ = true;
};

class Program {
 public:
  explicit Program(Terminal& terminal, ProgramOptions options = {});

  Status run(Model& model);

 private:
  class Run;
  Terminal& terminal_;
  ProgramOptions options_;
};

}  // namespace plovrin::tui::term
