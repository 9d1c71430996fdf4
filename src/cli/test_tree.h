// A small command tree for the framework's tests (header only; not part of the library).
//
//   prog                      --host string, --json (persistent); no arguments
//     list [filter]           alias ls; -n/--limit int 20, -q/--quiet, --min float,
//                             --dim stringArray [d], -t/--tag strings, --yes, --sort string "name"
//     topics                  alias topic; a pure group (no run step)
//       add <name>            exactly one argument
//       remove <name>...      alias rm; at least one argument; completes names with blanks,
//                             quotes and "$", and one that tells how many arguments came
//                             before it and the --host given
// TestTree(true) adds `list` and `topics` to the root unbuilt (Command::addLazy) and counts their
// builds; the pointers below are set once the command is built.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace plovrin::cli::testing {

struct TestTree {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  std::ostringstream out;
  std::ostringstream err;

  std::string host;
  bool json = false;
  int limit = 0;
  bool quiet = false;
  double min = 0;
  std::vector<std::string> dims;
  std::vector<std::string> tags;
  bool yes = false;
  std::string sort;

  // What the last run step saw: the command path and its arguments.
  std::string ran;
  Args ranArgs;

  Command* list = nullptr;
  Command* topics = nullptr;
  Command* add = nullptr;

  // Each sub-command of the root built, when lazily, by the time something went into it.
  int listBuilds = 0;
  int topicsBuilds = 0;

  // `lazy`: the root's sub-commands are added unbuilt (Command::addLazy), as the same entries.
  explicit TestTree(bool lazy = false) {
    root->use = "prog";
    root->shortHelp = "A test program";
    root->longHelp = "prog does things.\nSecond line.\n";
    root->args = noArgs();
    root->run = recorder();
    root->persistentFlags().addString("host", 0, &host, "", "API host");
    root->persistentFlags().addBool("json", 0, &json, false, "print JSON");
    root->setOut(out);
    root->setErr(err);
    if (lazy) {
      root->addLazy({.name = "list", .shortHelp = "List things", .aliases = {"ls"}, .build = [this] {
                       ++listBuilds;
                       return newList();
                     }});
      root->addLazy({.name = "topics", .shortHelp = "Manage topics", .aliases = {"topic"}, .build = [this] {
                       ++topicsBuilds;
                       return newTopics();
                     }});
    } else {
      root->add(newList());
      root->add(newTopics());
    }
  }

  std::unique_ptr<Command> newList() {
    auto listCommand = std::make_unique<Command>();
    listCommand->use = "list [filter]";
    listCommand->shortHelp = "List things";
    listCommand->aliases = {"ls"};
    listCommand->example = "  prog list\n  prog list -n 5";
    listCommand->args = maximumArgs(3);
    listCommand->run = recorder();
    FlagSet& flags = listCommand->flags();
    flags.addInt("limit", 'n', &limit, 20, "how many to show");
    flags.addBool("quiet", 'q', &quiet, false, "print ids only");
    flags.addDouble("min", 0, &min, 0, "lowest score");
    flags.addStringArray("dim", 0, &dims, {"d"}, "dimension scores");
    flags.addStringList("tag", 't', &tags, {}, "tags to match");
    flags.addBool("yes", 0, &yes, false, "go ahead");
    flags.addString("sort", 0, &sort, "name", "order by `field`");
    list = listCommand.get();
    return listCommand;
  }

  std::unique_ptr<Command> newTopics() {
    auto topicsCommand = std::make_unique<Command>();
    topicsCommand->use = "topics";
    topicsCommand->shortHelp = "Manage topics";
    topicsCommand->aliases = {"topic"};
    topics = topicsCommand.get();

    auto addCommand = std::make_unique<Command>();
    addCommand->use = "add <name>";
    addCommand->shortHelp = "Add a topic";
    addCommand->args = exactArgs(1);
    addCommand->run = recorder();
    add = &topics->add(std::move(addCommand));

    auto removeCommand = std::make_unique<Command>();
    removeCommand->use = "remove <name>...";
    removeCommand->shortHelp = "Remove topics";
    removeCommand->aliases = {"rm"};
    removeCommand->args = minimumArgs(1);
    removeCommand->run = recorder();
    removeCommand->completeArg = [this](Command&, const Args& before, std::string_view) {
      std::vector<std::string> names{"Past Lives", "Pastel",         "It's mine", "Say \"hi\"",
                                     "$HOME",      "Dune: Part Two", "two\nlines"};
      names.push_back(fmt::format("after {}{}", before.size(), host.empty() ? "" : " via " + host));
      return names;
    };
    topics->add(std::move(removeCommand));
    return topicsCommand;
  }

  std::function<Status(Command&, const Args&)> recorder() {
    return [this](Command& cmd, const Args& args) -> Status {
      ran = cmd.commandPath();
      ranArgs = args;
      return ok();
    };
  }

  Status execute(const Args& argv) {
    ran.clear();
    ranArgs.clear();
    out.str("");
    err.str("");
    return root->execute(Context::background(), argv);
  }

  // The flag values in one line, for comparing a whole parse at once.
  std::string values() const {
    return fmt::format("args=[{}] host={} json={} limit={} quiet={} min={} dim=[{}] tag=[{}] yes={} sort={}",
                       fmt::join(ranArgs, "|"), host, json, limit, quiet, min, fmt::join(dims, "|"),
                       fmt::join(tags, "|"), yes, sort);
  }
};

}  // namespace plovrin::cli::testing
