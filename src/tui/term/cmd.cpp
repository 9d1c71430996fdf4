/*
 * Builds commands out of other commands. Null ones are dropped first; with none left the result is
 * null, and a single one is returned as it is, so a batch or sequence has at least two children.
 */
#include "tui/term/cmd.h"

#include <algorithm>

namespace plovrin::tui::term {

namespace {

std::vector<Cmd> withoutNull(std::vector<Cmd> commands) {
  std::erase_if(commands, [](const Cmd& command) { return !command; });
  return commands;
}

}  // namespace

Cmd Batch(std::vector<Cmd> commands) {
  commands = withoutNull(std::move(commands));
  if (commands.empty()) return {};
  if (commands.size() == 1) return commands.front();
  return Cmd(Cmd::Kind::batch, std::move(commands));
}

Cmd Sequence(std::vector<Cmd> commands) {
  commands = withoutNull(std::move(commands));
  if (commands.empty()) return {};
  if (commands.size() == 1) return commands.front();
  return Cmd(Cmd::Kind::sequence, std::move(commands));
}

// Has an empty list of children, not a null one, so children() works on it.
Cmd Quit() { return Cmd(Cmd::Kind::quit, {}); }

}  // namespace plovrin::tui::term
