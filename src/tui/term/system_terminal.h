// The process's own console as a Terminal: standard input and output here (termios, signals and
// a self-pipe, in terminal_posix.cpp); a Windows build supplies its console behind this header.
//
// While entered, it owns the signals that concern a full-screen program: SIGWINCH (resized),
// SIGINT, SIGTERM, SIGHUP (terminate), SIGTSTP (suspend), SIGCONT (resumed). A crash (SIGABRT,
// SIGSEGV, SIGBUS, SIGFPE, SIGILL) and every other signal whose default action ends the process
// (SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, ...) give the terminal back in the signal handler itself
// before the process ends as it would have. Only one may be entered at a time. Signals are taken
// in whatever thread they arrive, so a signal the program keeps blocked
// (platform::cancelOnInterrupt blocks SIGINT) never reaches it.
#pragma once

#include <memory>

#include "tui/term/terminal.h"

namespace plovrin::tui::term {

// The console on standard input and output. Entering it fails when they are not a terminal.
std::unique_ptr<Terminal> openSystemTerminal();

}  // namespace plovrin::tui::term
