// plovrin's manual: a page for every command of the tree, each complete enough to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "cli/man.h"
#include "cmd/commands.h"
#include "frame/app.h"

namespace plovrin {
namespace {

// Depth first, the command before its children; the root is visited too, so it takes part in the
// page count below.
void eachCommand(cli::Command& command, const std::function<void(cli::Command&)>& visit) {
  visit(command);
  for (const auto& child : command.commands()) eachCommand(*child, visit);
}

TEST(Manual, EveryCommandHasAPage) {
  std::istringstream in;
  std::ostringstream out, err;
  App app(in, out, err, [](std::string_view) { return std::string(); });
  auto root = NewRootCommand(app);
  cli::ManHeader header;
  header.source = "plovrin dev";
  header.manual = "Plovrin Manual";
  auto pages = cli::manPages(*root, header);

  std::set<std::string> named;
  for (const auto& page : pages) {
    // A set would swallow a repeated name, so the result of the insert is what reveals two pages
    // sharing one.
    EXPECT_TRUE(named.insert(page.name).second) << "two pages named " << page.name;
    for (const char* section : {".TH \"", "\n.SH NAME\n", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n"}) {
      EXPECT_NE(page.text.find(section), std::string::npos) << page.name << " lacks " << section;
    }
    if (page.name != "plovrin") {
      EXPECT_NE(page.text.find("\n.SH SEE ALSO\n"), std::string::npos) << page.name;
    }
  }
  std::size_t commands = 0;
  eachCommand(*root, [&](cli::Command& command) {
    // This skips only the command itself, leaving it out of the count and the page lookup;
    // eachCommand still goes on to its children.
    if (command.name() == "__complete") return;
    ++commands;
    std::string name = command.commandPath();
    // Page names use dashes where command paths have blanks: "plovrin topics view" is looked up as
    // "plovrin-topics-view".
    std::replace(name.begin(), name.end(), ' ', '-');
    EXPECT_TRUE(named.count(name)) << "no page for " << command.commandPath();
  });
  // The walk finds commands without a page; equal counts also rule out a page that belongs to no
  // command.
  EXPECT_EQ(pages.size(), commands);
  EXPECT_TRUE(named.count("plovrin-rate"));
  EXPECT_TRUE(named.count("plovrin-topics-view"));
}

}  // namespace
}  // namespace plovrin
