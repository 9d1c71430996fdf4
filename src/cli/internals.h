// What the parts of the framework share among themselves (internal to src/cli).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"

namespace plovrin::cli {

struct Internals {
  // The flags a command sees, nearest first: local, own persistent, the ancestors' persistent
  // (each name once), then -h/--help unless "help" is taken.
  static std::vector<Flag*> visibleFlags(const Command& cmd);
  static Flag* lookupLong(const Command& cmd, std::string_view name);
  static Flag* lookupShort(const Command& cmd, char shorthand);

  // Whether `word` is a flag that takes the word after it as its value.
  static bool takesNextWord(const Command& cmd, std::string_view word);
  // The index of the first word of args that is neither a flag nor a flag's value, before any
  // "--"; this is the word that may name a sub-command.
  static std::optional<size_t> firstCommandWord(const Command& cmd, const Args& args);
  // Walks sub-command names from `from`; returns the command and the words left for it.
  static std::pair<Command*, Args> find(Command& from, const Args& args);
  // Parses the flags in args into their targets; returns the positional arguments.
  static Result<Args> parseFlags(Command& cmd, const Args& args);

  // Sub-commands shown in help and completion, sorted by name. Unbuilt children are among them
  // as they were added (name, short help, aliases): build one before looking further into it.
  static std::vector<Command*> availableCommands(const Command& cmd);
  static bool hasAvailableCommands(const Command& cmd);
  static Error unknownCommand(const Command& cmd, const std::string& word);

  // The child of `parent` in that slot, built first if it was added with addLazy (the slot then
  // holds the built command). Pointers to the unbuilt child are no longer valid after this.
  static Command& built(const Command& parent, std::unique_ptr<Command>& child);
  // Builds every command of the tree under `cmd`.
  static void buildAll(Command& cmd);

  // Adds help, completion and __complete to a root with sub-commands (once).
  static void addBuiltins(Command& root);
  static void resetFlags(Command& cmd);
  static Status runFound(Command& cmd, const Args& args);

  static void markBuiltin(Command& cmd, bool hidden) {
    cmd.builtin_ = true;
    cmd.hidden_ = hidden;
  }
  static bool builtin(const Command& cmd) { return cmd.builtin_; }
};

// The framework's own commands (completion.cpp). `completion` is added unbuilt, as its four shells'
// sub-commands are needed only when it runs.
inline constexpr std::string_view kCompletionShortHelp =
    "Generate the autocompletion script for the specified shell";
std::unique_ptr<Command> newHelpCommand(const Command& root);
std::unique_ptr<Command> newCompletionCommand(const Command& root);
std::unique_ptr<Command> newCompleteCommand();

// The candidates for completing the last of `words` (the words typed after the program name, the
// last one being the word under the cursor): sub-command names (and aliases the word starts), or,
// for a word starting with "-", the flags, or what the command's completeArg offers.
std::vector<std::string> completionCandidates(Command& root, Args words);

// The completion script of a shell ("bash", "zsh", "fish", "powershell") for a program name.
std::string completionScript(std::string_view shell, std::string_view program);

}  // namespace plovrin::cli
