// The command-line framework: a tree of Commands, each with a use line, help texts, aliases, an
// argument validator, local and persistent flags and a run step. It knows nothing of plovrin's
// own commands; the application builds its root on top of it.
//
//   auto root = std::make_unique<Command>();
//   root->use = "plovrin";
//   auto& list = root->add(std::make_unique<Command>());
//   list.use = "list"; list.args = noArgs();
//   list.run = [](Command& cmd, const Args&) { cmd.out() << "hello\n"; return ok(); };
//   Status st = root->execute(Context::background(), {"list"});
//
// Execution (root->execute(ctx, argv), argv without the program name):
//  1. Every flag of the tree gets its default again and loses `changed`.
//  2. The command is found by walking sub-command names and aliases: at each level the first
//     word that is not a flag (nor a flag's value) names the next sub-command; the walk stops at
//     the first word that names none, or at "--". The remaining words are the command's.
//  3. Flags are parsed, interspersed with positional arguments: --name=value, --name value,
//     -n5, -n 5, -n=5, grouped switches -qn 5, switches alone or as --yes=false; "--" ends the
//     flags; "-" is a positional argument. A command sees its local flags, its own persistent
//     flags and the persistent flags of its ancestors (nearer ones shadowing farther), plus
//     -h/--help. A parse error ("unknown flag: --%s", "unknown shorthand flag: 'x' in -xyz",
//     "bad flag syntax: %s", "flag needs an argument: --%s", "flag needs an argument: 'n' in -n",
//     "invalid argument %q for %q flag: %v") goes through the nearest flagErrorFunc.
//  4. -h/--help: the command's help is printed to out() and execute returns ok; nothing else runs.
//  5. The arguments are validated (`args`; when empty and the command has sub-commands, any
//     argument is an unknown command, as with noArgs).
//  6. A command without `run` (a pure group) prints its help and returns ok.
//  7. The nearest persistentPreRun (the command's own, else its parent's, ...) runs; then `run`.
//  An error of any step is returned; unless silenced it is also printed to err() as
//  "Error: <message>" followed by the command's usage.
//
// A sub-command may be added unbuilt (addLazy): its parent knows its name, short help, aliases and
// whether it is hidden, which is all that the parent's help, its completion of command names and its
// "did you mean" need, and builds it the first time something goes into it: the walk of step 2,
// `help <command>`, the completion of its own words, or commands() (which builds every child, so
// that whatever walks the whole tree sees all of it). A run therefore builds only the commands its
// arguments name. The flags of a command not built are not there yet: their targets keep what they
// held until it is built (adding a flag stores its default).
//
// The root gets three commands of the framework when it has sub-commands: `help [command]`,
// `completion` (bash, zsh, fish, powershell) and the hidden `__complete` used by the completion
// scripts, which offers sub-command names, flags, and what a command's completeArg gives for its
// positional arguments. These never run a persistentPreRun: like -h, they need nothing of the
// application.
//
// Messages quote like Go's %q: "unknown command \"x\" for \"plovrin topics\"".
// No global state: trees are independent; nothing throws.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flags.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::cli {

using Args = std::vector<std::string>;
class Command;

// Checks the positional arguments of a command; the error is the parser's message.
using ArgsValidator = std::function<Status(const Command&, const Args&)>;

// "unknown command %q for %q" (the first argument and the command path). On a command with
// sub-commands, when a sub-command name is close to the word (edit distance at most 2, or the word
// is a prefix of it, ignoring case) "\n\nDid you mean this?\n\t<name>" follows (one line per name).
ArgsValidator noArgs();
// "accepts %d arg(s), received %d"
ArgsValidator exactArgs(int n);
// "requires at least %d arg(s), only received %d"
ArgsValidator minimumArgs(int n);
// "accepts at most %d arg(s), received %d"
ArgsValidator maximumArgs(int n);
// "accepts between %d and %d arg(s), received %d"
ArgsValidator rangeArgs(int min, int max);

// What a parent knows of a sub-command before building it (Command::addLazy). `build` makes the whole
// command, with its sub-commands and flags; what it makes must have this name (the first word of its
// use line), short help and aliases, and must have a run step or sub-commands to show unless hidden
// (builds with assertions stop the program when it does not).
struct LazyCommand {
  std::string name;
  std::string shortHelp;
  std::vector<std::string> aliases;
  bool hidden = false;
  std::function<std::unique_ptr<Command>()> build;
};

class Command {
 public:
  // "name <arg> [arg]": the first word is the command's name, the rest shows in the usage line.
  std::string use;
  std::string shortHelp;
  std::string longHelp;
  // Shown as given under "Examples:" (indent the lines yourself, usually by two blanks).
  std::string example;
  std::vector<std::string> aliases;
  // Empty: any arguments (but see step 5 above for commands with sub-commands).
  ArgsValidator args;
  // Empty: a pure group; running it prints its help.
  std::function<Status(Command&, const Args&)> run;
  // Runs before `run` of this command and of every descendant without a nearer one. Receives the
  // command being run and its arguments.
  std::function<Status(Command&, const Args&)> persistentPreRun;
  // Receives each flag-parsing error and returns the error to use; the nearest ancestor's applies.
  std::function<Error(Command&, const Error&)> flagErrorFunc;
  // Switch off the framework's printing of errors ("Error: ...") and of the usage after an error.
  // Either set on the command being run or on the root.
  bool silenceErrors = false;
  bool silenceUsage = false;
  // The command's words after its name are all positional arguments, flags included.
  bool disableFlagParsing = false;
  // Completes the positional argument under the cursor, for the completion scripts (`__complete`).
  // Receives the command (its flags already parsed from the words typed, so flag values such as
  // --host are in their targets), the positional arguments before the one being completed (so
  // `before.size()` is its place) and the word typed so far. Returns the candidates, in the order
  // to offer them; the framework keeps those that start with the typed word and hold no line
  // break. It runs whenever the shell asks, so it prints nothing, never asks anything and answers
  // promptly; a failure is an empty list. Empty: positional arguments are left to the shell
  // (file names). Not called on a command with sub-commands, whose names are offered instead.
  std::function<std::vector<std::string>(Command&, const Args& before, std::string_view typed)> completeArg;

  Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  // Adds a sub-command and returns it.
  Command& add(std::unique_ptr<Command> child);
  // Adds a sub-command that is built when it is first needed (see the top of this file).
  void addLazy(LazyCommand child);

  // Local flags: this command only.
  FlagSet& flags();
  // Persistent flags: this command and all its descendants.
  FlagSet& persistentFlags();
  const FlagSet& flags() const;
  const FlagSet& persistentFlags() const;
  // The flag that name means on this command (local, own persistent, inherited, or help).
  const Flag* lookupFlag(std::string_view name) const;
  // Whether the flag was set on the command line during this execute. Asking of a name the command
  // has no flag of is a mistake: it aborts in builds with assertions, and answers false otherwise.
  bool changed(std::string_view flagName) const;

  // The first word of `use`.
  std::string name() const;
  // The names of the ancestors and this one, joined by blanks: "plovrin topics list".
  std::string commandPath() const;
  Command* parent() const;
  Command& root();
  const Command& root() const;
  // The sub-commands, each of them built.
  const std::vector<std::unique_ptr<Command>>& commands() const;
  // The direct sub-command of that name or alias, built; nullptr when there is none.
  Command* findChild(std::string_view word) const;

  // The context given to the running execute() (a background context before any).
  const Context& context() const;

  // Output streams, std::cout and std::cerr unless set here or on an ancestor.
  std::ostream& out() const;
  std::ostream& err() const;
  void setOut(std::ostream& stream);
  void setErr(std::ostream& stream);

  // The help text (long help, then the usage) and the usage text alone.
  std::string helpText();
  std::string usageText();
  // Prints helpText() to out().
  Status help();

  // Parses argv (without the program name), finds the command and runs it; see the top of this
  // file. Called on any command, it executes from the root.
  Status execute(const Context& ctx, const Args& argv);

 private:
  friend struct Internals;
  Command* parent_ = nullptr;
  // Building a lazy child does not change what the tree is, only what of it is in memory: the
  // const accessors build too.
  mutable std::vector<std::unique_ptr<Command>> commands_;
  // Set on a child added with addLazy until it is built; such a child holds only its name (as
  // `use`), short help, aliases and whether it is hidden.
  std::function<std::unique_ptr<Command>()> build_;
  FlagSet flags_;
  FlagSet persistentFlags_;
  // The implicit -h/--help, bound to helpRequested_; made when first asked for (helpFlag()), as
  // most commands of a tree are never looked into.
  Flag& helpFlag() const;
  mutable std::unique_ptr<Flag> helpFlag_;
  mutable bool helpRequested_ = false;
  // Commands of the framework itself: no persistentPreRun; hidden ones are left out of help
  // and completion.
  bool builtin_ = false;
  bool hidden_ = false;
  bool builtinsAdded_ = false;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  // The root's: the context of the running execute, or a background one made when first asked for.
  mutable std::optional<Context> context_;
};

// Go's %q of a text: double quotes, with \" \\ \n \t ... and \xNN for bytes that are not
// printable UTF-8.
std::string goQuote(std::string_view text);

}  // namespace plovrin::cli
