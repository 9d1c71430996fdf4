// Manual pages from the command tree.
#include "cli/man.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "cli/internals.h"
#include "cli/text.h"
#include "support/unicode.h"

namespace plovrin::cli {
namespace {

// SEE ALSO takes its names from here as well, so its references match the names of the pages they
// point to.
std::string pageName(const Command& command) {
  std::string name = command.commandPath();
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

std::string upper(std::string text) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char beyond ASCII may have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Running text: paragraphs at blank lines; a line that starts with a blank or a tab (a command to
// type, in the help texts) keeps its own line.
std::string paragraphs(std::string_view text) {
  std::string roff;
  bool inParagraph = false;
  size_t start = 0;
  // `start` ends up one past the size after the last line. Text that ends in a newline therefore
  // gives one more, empty line, which only closes the paragraph.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The paragraph request waits for the next line with text, so "a\n\n\nb" gives two .PP and
    // blank lines at either end give none.
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      inParagraph = false;
      continue;
    }
    if (!inParagraph) roff += ".PP\n";
    inParagraph = true;
    if (line.front() == ' ' || line.front() == '\t') {
      // An indent of any depth becomes four fixed blanks, and the .br on both sides keeps troff
      // from filling the line together with its neighbours. The blanks are added after escaping,
      // or their backslashes would print. The search can't fail, as lines of blanks alone were
      // skipped above.
      roff += ".br\n\\ \\ \\ \\ " + roffEscape(line.substr(line.find_first_not_of(" \t"))) + "\n.br\n";
    } else {
      roff += roffEscape(line) + "\n";
    }
  }
  return roff;
}

// Text kept exactly as laid out: the examples.
std::string preformatted(std::string_view text) {
  std::string roff = ".PP\n.RS 4\n.nf\n";
  // Newlines at the end are dropped so that no empty lines print before .fi; those inside stay,
  // and roffEscape guards the start of each line.
  std::string body(text);
  while (!body.empty() && body.back() == '\n') body.pop_back();
  roff += roffEscape(body) + "\n.fi\n.RE\n";
  return roff;
}

// Takes the vector by value, so sorting leaves the caller's order alone.
std::string flagEntries(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::string roff;
  for (const Flag* flag : flags) {
    auto [valueName, usage] = unquoteUsage(*flag);
    std::string names = flag->shorthand
                            ? fmt::format("\\fB-{}\\fR, \\fB--{}\\fR", flag->shorthand, flag->name)
                            : fmt::format("\\fB--{}\\fR", flag->name);
    // The names are escaped apart from their font requests.
    std::string escapedNames;
    // Only hyphens are escaped here: roffEscape would also turn the backslash of "\fB" into "\e"
    // and print the font request as text.
    for (char c : names) escapedNames += c == '-' ? std::string("\\-") : std::string(1, c);
    if (!valueName.empty()) escapedNames += " \\fI" + roffEscape(valueName) + "\\fR";
    // The default joins the usage before escaping, so hyphens and backslashes in it are covered
    // too. Text is quoted, other kinds are bare: (default "name") but (default 20).
    if (!flag->defaultIsZero()) {
      usage += flag->kind == FlagKind::text ? fmt::format(" (default {})", goQuote(flag->defaultText()))
                                            : fmt::format(" (default {})", flag->defaultText());
    }
    roff += ".TP\n" + escapedNames + "\n" + roffEscape(usage) + "\n";
  }
  return roff;
}

ManPage pageOf(Command& command, const ManHeader& header) {
  ManPage page;
  page.name = pageName(command);
  std::string& roff = page.text;
  // Upper-cased before escaping; the other way round, an escape such as "\e" would become "\E".
  roff += fmt::format(".TH \"{}\" \"{}\" \"\" \"{}\" \"{}\"\n", roffEscape(upper(page.name)), header.section,
                      roffEscape(header.source), roffEscape(header.manual));
  // Turns off hyphenation and justification, so that command names and flags aren't split or
  // spread out.
  roff += ".nh\n.ad l\n";

  roff += ".SH NAME\n" + roffEscape(page.name) + " \\- " + roffEscape(command.shortHelp) + "\n";

  roff += ".SH SYNOPSIS\n";
  const bool hasCommands = Internals::hasAvailableCommands(command);
  if (command.run) {
    // What follows the command's own name in `use`: "list [filter]" leaves "[filter]", which
    // becomes "[filter] [flags]" below. A `use` that already has "[flags]" doesn't get it twice.
    std::string rest =
        command.use.find(' ') == std::string::npos ? "" : command.use.substr(command.use.find(' ') + 1);
    if (rest.find("[flags]") == std::string::npos) rest += rest.empty() ? "[flags]" : " [flags]";
    roff += "\\fB" + roffEscape(command.commandPath()) + "\\fR " + roffEscape(rest) + "\n";
  }
  if (hasCommands) {
    // Without the break, troff would fill both synopsis forms into one line.
    if (command.run) roff += ".br\n";
    roff += "\\fB" + roffEscape(command.commandPath()) + "\\fR [command]\n";
  }

  roff += ".SH DESCRIPTION\n";
  roff += paragraphs(command.longHelp.empty() ? command.shortHelp : command.longHelp);
  if (!command.aliases.empty()) {
    roff += ".PP\n" + roffEscape(fmt::format("Also called: {}.", fmt::join(command.aliases, ", "))) + "\n";
  }

  std::vector<const Flag*> local;
  std::vector<const Flag*> inherited;
  for (Flag* flag : Internals::visibleFlags(command)) {
    bool fromAncestor = false;
    for (const Command* ancestor = command.parent(); ancestor && !fromAncestor;
         ancestor = ancestor->parent()) {
      // Compares the flag itself, not just its name: a command's own flag that hides an ancestor's
      // flag of the same name is a different object and stays local.
      fromAncestor = ancestor->persistentFlags().lookup(flag->name) == flag;
    }
    (fromAncestor ? inherited : local).push_back(flag);
  }
  if (!local.empty()) roff += ".SH OPTIONS\n" + flagEntries(local);
  if (!inherited.empty()) roff += ".SH OPTIONS INHERITED FROM PARENT COMMANDS\n" + flagEntries(inherited);

  if (!command.example.empty()) roff += ".SH EXAMPLES\n" + preformatted(command.example);

  std::vector<std::string> related;
  if (command.parent()) related.push_back(pageName(*command.parent()));
  for (Command* child : Internals::availableCommands(command)) related.push_back(pageName(*child));
  if (!related.empty()) {
    roff += ".SH SEE ALSO\n";
    for (size_t i = 0; i < related.size(); ++i) {
      // .BR sets its arguments in bold and roman by turns, so the comma is glued to the section to
      // print in roman: ".BR prog (1),". The last entry has none.
      roff += fmt::format(".BR {} ({}){}\n", roffEscape(related[i]), header.section,
                          i + 1 < related.size() ? "," : "");
    }
  }
  return page;
}

// A page comes before those of its sub-commands, and a command that help leaves out takes its
// whole subtree with it.
void collect(Command& command, const ManHeader& header, std::vector<ManPage>& pages) {
  pages.push_back(pageOf(command, header));
  for (Command* child : Internals::availableCommands(command)) collect(*child, header, pages);
}

}  // namespace

std::string roffEscape(std::string_view text) {
  std::string roff;
  // Each call is taken to start a line. Where the caller puts the result further along, an extra
  // "\&" prints nothing.
  bool lineStart = true;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Named by its code point, so that the page reads the same whatever encoding troff assumes.
      Rune rune = decodeRune(text, at);
      // At least four hex digits, in capitals: é, code point E9, gives \[u00E9].
      roff += fmt::format("\\[u{:04X}]", static_cast<std::uint32_t>(rune.value));
      at += rune.size;
      lineStart = false;
      continue;
    }
    // Must come before `lineStart` is set again, as it asks about the character before this one.
    if (lineStart && (c == '.' || c == '\'')) roff += "\\&";
    lineStart = c == '\n';
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else {
      roff += c;
    }
    ++at;
  }
  return roff;
}

std::vector<ManPage> manPages(Command& root, const ManHeader& header) {
  // The order matters: completion is itself added unbuilt, so it has to be in the tree before
  // buildAll, and pageOf reads flags, long help and sub-commands that an unbuilt child doesn't
  // have yet.
  Internals::addBuiltins(root);
  Internals::buildAll(root);
  std::vector<ManPage> pages;
  collect(root, header, pages);
  return pages;
}

}  // namespace plovrin::cli
