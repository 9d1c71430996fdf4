// Manual pages of a command tree, in roff (man(7)): one page per command that help shows, named
// after its path ("prog topics add" is prog-topics-add(1)), with NAME, SYNOPSIS, DESCRIPTION,
// OPTIONS, OPTIONS INHERITED FROM PARENT COMMANDS, EXAMPLES and SEE ALSO (the parent and the
// sub-commands). Pages carry no date, so that the same tree always gives the same bytes.
//
//   for (const ManPage& page : manPages(root, {.source = "prog 1.0", .manual = "Prog Manual"}))
//     write(folder + "/" + page.name + ".1", page.text);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace plovrin::cli {

struct ManHeader {
  std::string section = "1";
  std::string source;  // the footer's left side, such as "plovrin 0.7.1"
  std::string manual;  // the header's middle, such as "Plovrin Manual"
};

struct ManPage {
  std::string name;  // "prog-topics-add"; the file is name + "." + section
  std::string text;
};

// The pages of the root and of every command below it that help lists (the framework's help and
// completion included; hidden commands left out), parents before their sub-commands.
std::vector<ManPage> manPages(Command& root, const ManHeader& header);

// Text made safe for roff: backslashes as "\e", hyphens as "\-" (so that options print as minus
// signs and can be searched for), a line that would start with "." or "'" (a request) led by "\&",
// and characters beyond ASCII by their code point ("\[u2191]" for an arrow).
std::string roffEscape(std::string_view text);

}  // namespace plovrin::cli
