#include "cli/command.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>

#include "cli/internals.h"
#include "cli/text.h"

namespace plovrin::cli {

Command::Command() = default;

Command::~Command() = default;

Flag& Command::helpFlag() const {
  if (!helpFlag_) {
    helpFlag_ = std::make_unique<Flag>();
    helpFlag_->name = "help";
    helpFlag_->shorthand = 'h';
    helpFlag_->kind = FlagKind::boolean;
    helpFlag_->target = &helpRequested_;
    helpFlag_->defaultValue = false;
  }
  return *helpFlag_;
}

Command& Command::add(std::unique_ptr<Command> child) {
  child->parent_ = this;
  commands_.push_back(std::move(child));
  return *commands_.back();
}

void Command::addLazy(LazyCommand child) {
  auto stub = std::make_unique<Command>();
  stub->use = std::move(child.name);
  stub->shortHelp = std::move(child.shortHelp);
  stub->aliases = std::move(child.aliases);
  stub->hidden_ = child.hidden;
  stub->build_ = std::move(child.build);
  add(std::move(stub));
}

FlagSet& Command::flags() { return flags_; }
FlagSet& Command::persistentFlags() { return persistentFlags_; }
const FlagSet& Command::flags() const { return flags_; }
const FlagSet& Command::persistentFlags() const { return persistentFlags_; }

const Flag* Command::lookupFlag(std::string_view name) const { return Internals::lookupLong(*this, name); }

bool Command::changed(std::string_view flagName) const {
  const Flag* flag = lookupFlag(flagName);
#ifndef NDEBUG
  // A misspelt name would read as "not given" and quietly switch the flag off; in builds with
  // assertions (every test build) it stops the program at once, naming the command and the name.
  if (!flag) {
    std::fprintf(stderr, "Command::changed: %s has no flag --%.*s\n", name().c_str(),
                 static_cast<int>(flagName.size()), flagName.data());
    std::abort();
  }
#endif
  return flag && flag->changed;
}

std::string Command::name() const { return use.substr(0, use.find(' ')); }

std::string Command::commandPath() const {
  if (parent_) return parent_->commandPath() + " " + name();
  return name();
}

Command* Command::parent() const { return parent_; }

Command& Command::root() { return parent_ ? parent_->root() : *this; }
const Command& Command::root() const { return parent_ ? parent_->root() : *this; }

const std::vector<std::unique_ptr<Command>>& Command::commands() const {
  for (auto& child : commands_) Internals::built(*this, child);
  return commands_;
}

Command* Command::findChild(std::string_view word) const {
  for (auto& child : commands_) {
    if (child->name() == word) return &Internals::built(*this, child);
  }
  for (auto& child : commands_) {
    if (std::find(child->aliases.begin(), child->aliases.end(), word) != child->aliases.end()) {
      return &Internals::built(*this, child);
    }
  }
  return nullptr;
}

const Context& Command::context() const {
  const Command& top = root();
  if (!top.context_) top.context_ = Context::background();
  return *top.context_;
}

std::ostream& Command::out() const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->out_) return *c->out_;
  }
  return std::cout;
}

std::ostream& Command::err() const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->err_) return *c->err_;
  }
  return std::cerr;
}

void Command::setOut(std::ostream& stream) { out_ = &stream; }
void Command::setErr(std::ostream& stream) { err_ = &stream; }

std::string Command::helpText() {
  Internals::addBuiltins(root());
  std::string text;
  std::string lead = trimRight(longHelp.empty() ? shortHelp : longHelp);
  if (!lead.empty()) text += lead + "\n\n";
  if (run || Internals::hasAvailableCommands(*this)) text += usageText();
  return text;
}

std::string Command::usageText() {
  Internals::addBuiltins(root());
  bool hasCommands = Internals::hasAvailableCommands(*this);
  std::string text = "Usage:";
  if (run) {
    std::string useLine = parent_ ? parent_->commandPath() + " " + use : use;
    if (useLine.find("[flags]") == std::string::npos) useLine += " [flags]";
    text += "\n  " + useLine;
  }
  if (hasCommands) text += "\n  " + commandPath() + " [command]";
  if (!aliases.empty()) text += fmt::format("\n\nAliases:\n  {}, {}", name(), fmt::join(aliases, ", "));
  if (!example.empty()) text += "\n\nExamples:\n" + example;
  if (hasCommands) {
    size_t padding = 11;
    for (auto& child : commands_) padding = std::max(padding, child->name().size());
    text += "\n\nAvailable Commands:";
    for (Command* child : Internals::availableCommands(*this)) {
      text += fmt::format("\n  {:<{}} {}", child->name(), padding, child->shortHelp);
    }
  }

  // A command's own persistent flags are local to it; its ancestors' are global.
  std::vector<const Flag*> local;
  std::vector<const Flag*> global;
  for (Flag* flag : Internals::visibleFlags(*this)) {
    bool own = flag == helpFlag_.get() || flags_.lookup(flag->name) == flag ||
               persistentFlags_.lookup(flag->name) == flag;
    (own ? local : global).push_back(flag);
  }
  auto byName = [](const Flag* a, const Flag* b) { return a->name < b->name; };
  std::sort(local.begin(), local.end(), byName);
  std::sort(global.begin(), global.end(), byName);
  if (!local.empty()) text += "\n\nFlags:\n" + trimRight(formatFlagUsages(local));
  if (!global.empty()) text += "\n\nGlobal Flags:\n" + trimRight(formatFlagUsages(global));
  if (hasCommands) {
    text +=
        fmt::format("\n\nUse \"{} [command] --help\" for more information about a command.", commandPath());
  }
  return text + "\n";
}

Status Command::help() {
  out() << helpText();
  out().flush();
  if (!out()) return errorf("write help: output failed");
  return ok();
}

Status Command::execute(const Context& ctx, const Args& argv) {
  if (parent_) return root().execute(ctx, argv);
  context_ = ctx;
  Internals::addBuiltins(*this);
  Internals::resetFlags(*this);
  auto [cmd, rest] = Internals::find(*this, argv);
  Status status = Internals::runFound(*cmd, rest);
  if (!status) {
    if (!cmd->silenceErrors && !silenceErrors) cmd->err() << "Error: " << status.error().message() << "\n";
    if (!cmd->silenceUsage && !silenceUsage) cmd->err() << cmd->usageText() << "\n";
  }
  return status;
}

// --- Flags and the walk to the command ---

std::vector<Flag*> Internals::visibleFlags(const Command& cmd) {
  std::vector<Flag*> flags;
  std::set<std::string, std::less<>> names;
  auto take = [&](const FlagSet& set) {
    for (Flag* flag : set.all()) {
      if (names.insert(flag->name).second) flags.push_back(flag);
    }
  };
  take(cmd.flags_);
  take(cmd.persistentFlags_);
  for (const Command* ancestor = cmd.parent_; ancestor; ancestor = ancestor->parent_) {
    take(ancestor->persistentFlags_);
  }
  if (!names.count("help")) {
    Flag& help = cmd.helpFlag();
    bool shortTaken = std::any_of(flags.begin(), flags.end(), [](Flag* f) { return f->shorthand == 'h'; });
    help.shorthand = shortTaken ? 0 : 'h';
    help.usage = "help for " + (cmd.name().empty() ? std::string("this command") : cmd.name());
    flags.push_back(&help);
  }
  return flags;
}

Flag* Internals::lookupLong(const Command& cmd, std::string_view name) {
  for (Flag* flag : visibleFlags(cmd)) {
    if (flag->name == name) return flag;
  }
  return nullptr;
}

Flag* Internals::lookupShort(const Command& cmd, char shorthand) {
  for (Flag* flag : visibleFlags(cmd)) {
    if (flag->shorthand == shorthand) return flag;
  }
  return nullptr;
}

bool Internals::takesNextWord(const Command& cmd, std::string_view word) {
  if (word == "--" || !std::string_view(word).starts_with("-")) return false;
  if (std::string_view(word).starts_with("--")) {
    // "--name value" for a flag that is not a switch (or is unknown); not "--name=value".
    if (word.find('=') != std::string_view::npos) return false;
    Flag* flag = lookupLong(cmd, word.substr(2));
    return !flag || flag->kind != FlagKind::boolean;
  }
  // Switches may be grouped; the first other short flag takes the rest of the word as its value,
  // or the next word when it ends the group.
  std::string_view shorts = word.substr(1);
  while (!shorts.empty()) {
    if (shorts.size() > 2 && shorts[1] == '=') return false;
    Flag* flag = lookupShort(cmd, shorts[0]);
    if (!flag || flag->kind != FlagKind::boolean) return shorts.size() == 1;
    shorts.remove_prefix(1);
  }
  return false;
}

std::optional<size_t> Internals::firstCommandWord(const Command& cmd, const Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") return std::nullopt;
    if (std::string_view(word).starts_with("-")) {
      if (takesNextWord(cmd, word)) ++i;
      continue;
    }
    if (!word.empty()) return i;
  }
  return std::nullopt;
}

std::pair<Command*, Args> Internals::find(Command& from, const Args& args) {
  Command* cmd = &from;
  Args rest = args;
  while (!cmd->commands_.empty() && !cmd->disableFlagParsing) {
    std::optional<size_t> index = firstCommandWord(*cmd, rest);
    if (!index) break;
    Command* child = cmd->findChild(rest[*index]);
    if (!child) break;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*index));
    cmd = child;
  }
  return {cmd, rest};
}

namespace {

// How the parse errors name a flag: "-n, --limit" or "--limit".
std::string flagDisplayName(const Flag& flag) {
  if (flag.shorthand) return fmt::format("-{}, --{}", flag.shorthand, flag.name);
  return "--" + flag.name;
}

Status setFlag(Flag& flag, std::string_view value) {
  Status status = flag.set(value);
  if (!status) {
    return errorf("invalid argument {} for {} flag: {}", goQuote(value), goQuote(flagDisplayName(flag)),
                  status.error().message());
  }
  return ok();
}

}  // namespace

Result<Args> Internals::parseFlags(Command& cmd, const Args& args) {
  Args positional;
  size_t i = 0;
  while (i < args.size()) {
    const std::string& word = args[i++];
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (word[1] == '-') {
      std::string_view body = std::string_view(word).substr(2);
      if (body.empty() || body[0] == '-' || body[0] == '=') return errorf("bad flag syntax: {}", word);
      size_t equals = body.find('=');
      std::string_view name = body.substr(0, equals);
      Flag* flag = lookupLong(cmd, name);
      if (!flag) return errorf("unknown flag: --{}", name);
      if (equals != std::string_view::npos) {
        PLOVRIN_CHECK(setFlag(*flag, body.substr(equals + 1)));
      } else if (flag->kind == FlagKind::boolean) {
        PLOVRIN_CHECK(setFlag(*flag, "true"));
      } else if (i < args.size()) {
        PLOVRIN_CHECK(setFlag(*flag, args[i++]));
      } else {
        return errorf("flag needs an argument: {}", word);
      }
      continue;
    }
    std::string_view shorts = std::string_view(word).substr(1);
    while (!shorts.empty()) {
      char c = shorts[0];
      Flag* flag = lookupShort(cmd, c);
      if (!flag) return errorf("unknown shorthand flag: {} in -{}", goQuoteChar(c), shorts);
      if (shorts.size() > 2 && shorts[1] == '=') {
        PLOVRIN_CHECK(setFlag(*flag, shorts.substr(2)));
        shorts = {};
      } else if (flag->kind == FlagKind::boolean) {
        PLOVRIN_CHECK(setFlag(*flag, "true"));
        shorts.remove_prefix(1);
      } else if (shorts.size() > 1) {
        PLOVRIN_CHECK(setFlag(*flag, shorts.substr(1)));
        shorts = {};
      } else if (i < args.size()) {
        PLOVRIN_CHECK(setFlag(*flag, args[i++]));
        shorts = {};
      } else {
        return errorf("flag needs an argument: {} in -{}", goQuoteChar(c), shorts);
      }
    }
  }
  return positional;
}

// --- Sub-commands ---

std::vector<Command*> Internals::availableCommands(const Command& cmd) {
  std::vector<Command*> available;
  for (auto& child : cmd.commands_) {
    if (child->hidden_) continue;
    // An unbuilt child is shown unless hidden; building it checks that it has something to show.
    if (child->build_ || child->run || hasAvailableCommands(*child) || child->name() == "help")
      available.push_back(child.get());
  }
  std::stable_sort(available.begin(), available.end(),
                   [](Command* a, Command* b) { return a->name() < b->name(); });
  return available;
}

bool Internals::hasAvailableCommands(const Command& cmd) { return !availableCommands(cmd).empty(); }

Error Internals::unknownCommand(const Command& cmd, const std::string& word) {
  std::string message = fmt::format("unknown command {} for {}", goQuote(word), goQuote(cmd.commandPath()));
  std::vector<std::string> suggestions;
  if (!word.empty()) {
    for (Command* child : availableCommands(cmd)) {
      std::string name = child->name();
      if (levenshtein(word, name) <= 2 || toLowerAscii(name).starts_with(toLowerAscii(word))) {
        suggestions.push_back(name);
      }
    }
  }
  if (!suggestions.empty())
    message += fmt::format("\n\nDid you mean this?\n\t{}", fmt::join(suggestions, "\n\t"));
  return Error(message);
}

// --- Lazy sub-commands ---

Command& Internals::built([[maybe_unused]] const Command& parent, std::unique_ptr<Command>& child) {
  if (!child->build_) return *child;
  std::unique_ptr<Command> made = child->build_();
#ifndef NDEBUG
  // The parent showed the child from what addLazy was told; the child built must be that one.
  const bool shown = child->hidden_ || made->run || hasAvailableCommands(*made);
  if (made->name() != child->name() || made->shortHelp != child->shortHelp ||
      made->aliases != child->aliases || !shown) {
    std::fprintf(stderr,
                 "Command::addLazy: %s was added as \"%s\" (\"%s\", %zu aliases) but built as \"%s\" "
                 "(\"%s\", %zu aliases)%s\n",
                 parent.commandPath().c_str(), child->name().c_str(), child->shortHelp.c_str(),
                 child->aliases.size(), made->name().c_str(), made->shortHelp.c_str(), made->aliases.size(),
                 shown ? "" : " with nothing to run or show");
    std::abort();
  }
#endif
  made->parent_ = child->parent_;
  made->hidden_ = child->hidden_;
  child = std::move(made);
  return *child;
}

void Internals::buildAll(Command& cmd) {
  for (auto& child : cmd.commands()) buildAll(*child);
}

// --- Running ---

void Internals::addBuiltins(Command& root) {
  if (root.builtinsAdded_ || root.commands_.empty()) return;
  root.builtinsAdded_ = true;
  if (!root.findChild("help")) root.add(newHelpCommand(root));
  if (!root.findChild("completion")) {
    root.addLazy({.name = "completion", .shortHelp = std::string(kCompletionShortHelp), .build = [&root] {
                    return newCompletionCommand(root);
                  }});
  }
  if (!root.findChild("__complete")) root.add(newCompleteCommand());
}

void Internals::resetFlags(Command& cmd) {
  for (Flag* flag : cmd.flags_.all()) flag->reset();
  for (Flag* flag : cmd.persistentFlags_.all()) flag->reset();
  if (cmd.helpFlag_) cmd.helpFlag_->reset();
  cmd.helpRequested_ = false;
  for (auto& child : cmd.commands_) resetFlags(*child);
}

Status Internals::runFound(Command& cmd, const Args& args) {
  Args positional = args;
  if (!cmd.disableFlagParsing) {
    Result<Args> parsed = parseFlags(cmd, args);
    if (!parsed) {
      for (Command* c = &cmd; c; c = c->parent_) {
        if (c->flagErrorFunc) return c->flagErrorFunc(cmd, parsed.error());
      }
      return parsed.error();
    }
    positional = std::move(*parsed);
    const Flag* help = lookupLong(cmd, "help");
    if (help && help->kind == FlagKind::boolean && *std::get<bool*>(help->target)) return cmd.help();
  }
  if (cmd.args) {
    PLOVRIN_CHECK(cmd.args(cmd, positional));
  } else if (hasAvailableCommands(cmd) && !positional.empty()) {
    return unknownCommand(cmd, positional[0]);
  }
  if (!cmd.run) return cmd.help();
  if (!cmd.builtin_) {
    for (Command* c = &cmd; c; c = c->parent_) {
      if (c->persistentPreRun) {
        PLOVRIN_CHECK(c->persistentPreRun(cmd, positional));
        break;
      }
    }
  }
  return cmd.run(cmd, positional);
}

// --- Argument validators ---

ArgsValidator noArgs() {
  return [](const Command& cmd, const Args& args) -> Status {
    if (!args.empty()) return Internals::unknownCommand(cmd, args[0]);
    return ok();
  };
}

ArgsValidator exactArgs(int n) {
  return [n](const Command&, const Args& args) -> Status {
    if (static_cast<int>(args.size()) != n) return errorf("accepts {} arg(s), received {}", n, args.size());
    return ok();
  };
}

ArgsValidator minimumArgs(int n) {
  return [n](const Command&, const Args& args) -> Status {
    if (static_cast<int>(args.size()) < n) {
      return errorf("requires at least {} arg(s), only received {}", n, args.size());
    }
    return ok();
  };
}

ArgsValidator maximumArgs(int n) {
  return [n](const Command&, const Args& args) -> Status {
    if (static_cast<int>(args.size()) > n)
      return errorf("accepts at most {} arg(s), received {}", n, args.size());
    return ok();
  };
}

ArgsValidator rangeArgs(int min, int max) {
  return [min, max](const Command&, const Args& args) -> Status {
    int count = static_cast<int>(args.size());
    if (count < min || count > max) {
      return errorf("accepts between {} and {} arg(s), received {}", min, max, count);
    }
    return ok();
  };
}

}  // namespace plovrin::cli
