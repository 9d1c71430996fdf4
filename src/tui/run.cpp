/*
 * Opens the terminal first, since palette detection needs it, then builds the model and hands it
 * to the program loop, whose status is the result.
 */
#include "tui/run.h"

#include "tui/shell.h"
#include "tui/term/program.h"
#include "tui/term/system_terminal.h"

namespace plovrin::tui {

Status Run(const Options& options, const platform::Environment& environment) {
  const bool color = environment("NO_COLOR").empty();
  auto terminal = term::openSystemTerminal();
  const term::Palette palette = term::detectPalette(*terminal, environment);
  auto model = New(options, color, palette);
  return term::Program(*terminal).run(*model);
}

}  // namespace plovrin::tui
