// Manual pages: roff escaping, and the pages of the test tree.
#include "cli/man.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/test_tree.h"

namespace plovrin::cli {
namespace {

using testing::TestTree;

// Backslashes are doubled by C++, so "\\-" stands for the two characters \-. The cases with dots
// and quotes show that position decides: ".second" after a newline gets "\&", while "it's fine.
// isn't it" stays as it is.
TEST(RoffEscape, LeavesNoRequestsEscapesOrHyphensOfItsOwn) {
  struct Case {
    const char* text;
    const char* roff;
  } cases[] = {
      {"plain words", "plain words"},
      {"--limit and -n", "\\-\\-limit and \\-n"},
      {"a \\ backslash, \\fB no font", "a \\e backslash, \\efB no font"},
      {".TH at the start", "\\&.TH at the start"},
      {"'quote at the start", "\\&'quote at the start"},
      {"first\n.second\n'third\nfourth.", "first\n\\&.second\n\\&'third\nfourth."},
      {"it's fine. isn't it", "it's fine. isn't it"},
      {"\u2191/\u2193 moves, \u00e9t\u00e9", "\\[u2191]/\\[u2193] moves, \\[u00E9]t\\[u00E9]"},
      {"bad \xff byte", "bad \\[uFFFD] byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(roffEscape(c.text), c.roff) << c.text;
}

// The section keeps its default "1", which is where the "1" and "(1)" in the expected pages come
// from.
ManHeader header() {
  ManHeader h;
  h.source = "prog 1.0";
  h.manual = "Prog Manual";
  return h;
}

TEST(ManPages, OneForEveryCommandHelpShows) {
  TestTree tree;
  std::vector<std::string> names;
  for (const auto& page : manPages(*tree.root, header())) names.push_back(page.name);
  // Each parent is followed at once by its own sub-commands, and siblings are sorted by name, not
  // in the order they were added. The four shells are listed although completion is added unbuilt,
  // so this also checks that manPages builds the tree.
  EXPECT_EQ(names, (std::vector<std::string>{"prog", "prog-completion", "prog-completion-bash",
                                             "prog-completion-fish", "prog-completion-powershell",
                                             "prog-completion-zsh", "prog-help", "prog-list", "prog-topics",
                                             "prog-topics-add", "prog-topics-remove"}))
      << "the hidden __complete has none";
}

TEST(ManPages, ACommandsPage) {
  TestTree tree;
  auto pages = manPages(*tree.root, header());
  auto list =
      std::find_if(pages.begin(), pages.end(), [](const ManPage& p) { return p.name == "prog-list"; });
  // Must stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(list, pages.end());
  // The whole page is compared, so any change in section order, flag order or escaping shows.
  // Worth noting in it: "order by `field`" gives the value name and loses its backquotes, --min
  // has no default shown because its default is 0, and --help counts as the command's own flag
  // while --host and --json come from the root.
  EXPECT_EQ(list->text, R"(.TH "PROG\-LIST" "1" "" "prog 1.0" "Prog Manual"
.nh
.ad l
.SH NAME
prog\-list \- List things
.SH SYNOPSIS
\fBprog list\fR [filter] [flags]
.SH DESCRIPTION
.PP
List things
.PP
Also called: ls.
.SH OPTIONS
.TP
\fB\-\-dim\fR \fIstringArray\fR
dimension scores (default [d])
.TP
\fB\-h\fR, \fB\-\-help\fR
help for list
.TP
\fB\-n\fR, \fB\-\-limit\fR \fIint\fR
how many to show (default 20)
.TP
\fB\-\-min\fR \fIfloat\fR
lowest score
.TP
\fB\-q\fR, \fB\-\-quiet\fR
print ids only
.TP
\fB\-\-sort\fR \fIfield\fR
order by field (default "name")
.TP
\fB\-t\fR, \fB\-\-tag\fR \fIstrings\fR
tags to match
.TP
\fB\-\-yes\fR
go ahead
.SH OPTIONS INHERITED FROM PARENT COMMANDS
.TP
\fB\-\-host\fR \fIstring\fR
API host
.TP
\fB\-\-json\fR
print JSON
.SH EXAMPLES
.PP
.RS 4
.nf
  prog list
  prog list \-n 5
.fi
.RE
.SH SEE ALSO
.BR prog (1)
)");
}

TEST(ManPages, AGroupsPageAndTheRoots) {
  TestTree tree;
  auto pages = manPages(*tree.root, header());
  auto topics =
      std::find_if(pages.begin(), pages.end(), [](const ManPage& p) { return p.name == "prog-topics"; });
  ASSERT_NE(topics, pages.end());
  // topics has no run step, so the "[command]" form stands directly under the heading, with no
  // "[flags]" line before it.
  EXPECT_NE(topics->text.find(".SH SYNOPSIS\n\\fBprog topics\\fR [command]\n"), std::string::npos)
      << topics->text;
  // The parent comes first, then the children, with a comma after all but the last.
  EXPECT_NE(topics->text.find(".SH SEE ALSO\n.BR prog (1),\n.BR prog\\-topics\\-add (1),\n"
                              ".BR prog\\-topics\\-remove (1)\n"),
            std::string::npos)
      << topics->text;
  // The heading is left out along with its text when a command has no example.
  EXPECT_EQ(topics->text.find("EXAMPLES"), std::string::npos);

  // The root runs and has commands; its long help keeps its lines as paragraphs.
  const ManPage& root = pages.front();
  // Both forms appear, parted by .br. The root's `use` is the bare "prog", so "[flags]" is all
  // that follows the name.
  EXPECT_NE(root.text.find(".SH SYNOPSIS\n\\fBprog\\fR [flags]\n.br\n\\fBprog\\fR [command]\n"),
            std::string::npos)
      << root.text;
  // No blank line parts the two lines of long help, so they share one .PP, and the newline at the
  // end adds nothing before the next heading.
  EXPECT_NE(root.text.find(".SH DESCRIPTION\n.PP\nprog does things.\nSecond line.\n.SH OPTIONS\n"),
            std::string::npos)
      << root.text;
  // The root has no ancestors, so its persistent flags are listed as its own options.
  EXPECT_EQ(root.text.find("INHERITED"), std::string::npos);
}

}  // namespace
}  // namespace plovrin::cli
