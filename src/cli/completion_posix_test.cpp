// Completion: the candidates of `__complete`, and the bash script really completing through a
// program that answers like a real one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/test_tree.h"
#include "support/temp_folder.h"

namespace plovrin::cli {
namespace {

using testing::TestTree;

// When started with PLOVRIN_CLI_TEST_PROGRAM set, this test binary is "prog" of the test tree:
// it executes its command-line arguments and exits before the tests' main runs. The bash test
// starts it that way through a small wrapper script.
const bool kRunAsTestProgram = [] {
  if (!std::getenv("PLOVRIN_CLI_TEST_PROGRAM")) return false;
  Args argv;
  {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string word;
    while (std::getline(cmdline, word, '\0')) argv.push_back(word);
  }
  if (!argv.empty()) argv.erase(argv.begin());
  int code = 0;
  {
    TestTree tree;
    tree.root->setOut(std::cout);
    tree.root->setErr(std::cerr);
    code = tree.root->execute(Context::background(), argv).ok() ? 0 : 1;
  }
  std::cout.flush();
  std::exit(code);
}();

struct CompleteCase {
  Args words;  // after the program name; the last is the word under the cursor
  std::string candidates;
};

void PrintTo(const CompleteCase& c, std::ostream* os) { *os << fmt::format("[{}]", fmt::join(c.words, "|")); }

class CompleteTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteTest, PrintsTheCandidatesOnePerLine) {
  TestTree tree;
  Args argv = {"__complete"};
  argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
  ASSERT_TRUE(tree.execute(argv).ok());
  EXPECT_EQ(tree.out.str(), GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CompleteTest,
    ::testing::Values(
        CompleteCase{{""}, "completion\nhelp\nlist\ntopics\n"},
        CompleteCase{{}, "completion\nhelp\nlist\ntopics\n"},
        CompleteCase{{"\"\""}, "completion\nhelp\nlist\ntopics\n"},  // PowerShell's empty word
        CompleteCase{{"t"}, "topics\ntopic\n"},                      // names, then aliases the word starts
        CompleteCase{{"l"}, "list\nls\n"}, CompleteCase{{"x"}, ""},
        CompleteCase{{"topics", ""}, "add\nremove\n"}, CompleteCase{{"topic", "r"}, "remove\nrm\n"},
        CompleteCase{{"completion", ""}, "bash\nfish\npowershell\nzsh\n"},
        CompleteCase{{"--json", "--host", "h", "topics", "a"}, "add\n"},
        CompleteCase{{"help", "topics", ""}, "add\nremove\n"},
        // Past the command words, or at a flag's value: nothing.
        CompleteCase{{"topics", "add", ""}, ""}, CompleteCase{{"list", "a", ""}, ""},
        CompleteCase{{"list", "--limit", ""}, ""}, CompleteCase{{"list", "-qn", ""}, ""},
        CompleteCase{{"list", "--", "-"}, ""},
        // Flags of the command, its inherited ones and help.
        CompleteCase{{"list", "--l"}, "--limit\n"}, CompleteCase{{"list", "--h"}, "--help\n--host\n"},
        CompleteCase{{"list", "-"},
                     "--dim\n--help\n--host\n--json\n--limit\n--min\n--quiet\n--sort\n--tag\n--yes\n"
                     "-h\n-n\n-q\n-t\n"},
        CompleteCase{{"-"}, "--help\n--host\n--json\n-h\n"}, CompleteCase{{"list", "--limit="}, ""},
        // A command's own completion of its arguments: what starts with the word, no line breaks,
        // with the arguments before it and the flags parsed.
        CompleteCase{{"topics", "remove", ""},
                     "Past Lives\nPastel\nIt's mine\nSay \"hi\"\n$HOME\nDune: Part Two\nafter 0\n"},
        CompleteCase{{"topic", "rm", "Past"}, "Past Lives\nPastel\n"},
        CompleteCase{{"topics", "remove", "x", "--host", "h", "y", "a"}, "after 2 via h\n"},
        CompleteCase{{"topics", "remove", "two"}, ""}, CompleteCase{{"topics", "remove", "--bogus", ""}, ""},
        CompleteCase{{"topics", "remove", "--host", ""}, ""},  // a flag's value
        CompleteCase{{"topics", "remove", "--h"}, "--help\n--host\n"},
        CompleteCase{{"help", "topics", "remove", ""}, ""}));  // a command path, not its arguments

TEST(CompletionScripts, NameTheProgramAndCallItBack) {
  TestTree tree;
  for (std::string shell : {"bash", "zsh", "fish", "powershell"}) {
    ASSERT_TRUE(tree.execute({"completion", shell}).ok());
    std::string script = tree.out.str();
    EXPECT_NE(script.find(" __complete "), std::string::npos) << shell;
    EXPECT_NE(script.find("prog completion " + shell), std::string::npos) << shell;  // how to load it
  }
  EXPECT_FALSE(tree.execute({"completion", "tcsh"}).ok());
}

// Runs a shell command and returns its standard output.
std::string capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// A folder holding "prog" (this test binary answering as the test tree) and the completion script
// of a shell.
struct ShellFixture {
  TempFolder folder;
  std::filesystem::path dir = folder.path();

  explicit ShellFixture(const std::string& shell) {
    namespace fs = std::filesystem;
    fs::path self = fs::read_symlink("/proc/self/exe");
    {
      std::ofstream wrapper(dir / "prog");
      wrapper << "#!/bin/sh\nPLOVRIN_CLI_TEST_PROGRAM=1 exec '" << self.string() << "' \"$@\"\n";
    }
    fs::permissions(dir / "prog", fs::perms::owner_all);
    TestTree tree;
    EXPECT_TRUE(tree.execute({"completion", shell}).ok());
    std::ofstream script(dir / ("prog." + shell));
    script << tree.out.str();
  }

  // Writes a file of the folder.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream file(dir / name, std::ios::binary);
    file << text;
  }
};

// Each case is the line typed and the cursor's place in it (-1: its end); what is printed is each
// entry of COMPREPLY on a line, as readline would put it in place of the word it completes.
TEST(BashCompletion, CompletesThroughTheProgramQuotingAsTheWordIs) {
  ShellFixture shell("bash");
  struct Case {
    std::string line;
    int point;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"prog ", -1, "completion\nhelp\nlist\ntopics\n"},
           {"prog to", -1, "topics\ntopic\n"},
           {"prog topics ", -1, "add\nremove\n"},
           {"prog --host h topic r", -1, "remove\nrm\n"},
           {"prog list --li", -1, "--limit\n"},
           {"prog help topics ", -1, "add\nremove\n"},
           {"prog l x", 6, "list\nls\n"},  // the cursor on "l": later words do not count
           // Names with blanks and quotes: escaped with backslashes, or inside the quote typed.
           {"prog topics remove Pa", -1, "Past\\ Lives\nPastel\n"},
           {"prog topics remove Past\\ L", -1, "Past\\ Lives\n"},
           {"prog topics remove \"Past L", -1, "Past Lives\n"},
           {"prog topics remove 'Past L", -1, "Past Lives\n"},
           {"prog topics remove It", -1, "It\\'s\\ mine\n"},
           {"prog topics remove 'It", -1, "It'\\''s mine\n"},
           {"prog topics remove \"Sa", -1, "Say \\\"hi\\\"\"\n"},
           {"prog topics remove 'Say \"h", -1, "Say \"hi\"\n"},
           {"prog topics remove $", -1, "\\$HOME\n"},
           {"prog topics remove \"$", -1, "\\$HOME\n"},
           // readline completes only what follows an unquoted ":", so that part is left out.
           {"prog topics remove Dune:\\ P", -1, "\\ Part\\ Two\n"},
           {"prog topics remove Du", -1, "Dune:\\ Part\\ Two\n"},
           // Earlier words reach the program unquoted, flags with "=" whole.
           {"prog topics remove \"Past Lives\" 'It'\\''s mine' af", -1, "after\\ 2\n"},
           {"prog --host=h topics remove x af", -1, "after\\ 1\\ via\\ h\n"},
       }) {
    shell.write("line", c.line);
    std::string command = fmt::format(
        "cd '{0}' && PATH='{0}':\"$PATH\" bash --norc --noprofile -c '"
        "source ./prog.bash && complete -p prog >/dev/null && "
        "IFS= read -r -d \"\" COMP_LINE < line; COMP_POINT={1}; ((COMP_POINT < 0)) && "
        "COMP_POINT=${{#COMP_LINE}}; "
        "COMP_WORDS=(prog); COMP_CWORD=1; __prog_complete; "
        "printf \"%s\\n\" \"${{COMPREPLY[@]}}\"' 2>&1",
        shell.dir.string(), c.point);
    EXPECT_EQ(capture(command), c.expected) << c.line;
  }
}

// zsh's completion system gives the function the words and the prefix with the quotes typed in
// them; compadd, which inserts and quotes the candidates, is replaced by one that prints them.
TEST(ZshCompletion, UnquotesTheWordsAndHandsCompaddTheNamesAsTheyAre) {
  ShellFixture shell("zsh");
  struct Case {
    std::string words;  // the words array, as zsh source
    int current;
    std::string prefix;  // PREFIX, as zsh source
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"prog topics ''", 3, "''", "add\nremove\n"},
           {"prog topics remove Past", 4, "Past", "Past Lives\nPastel\n"},
           {"prog topics remove 'Past\\ L'", 4, "'Past\\ L'", "Past Lives\n"},
           {"prog topics remove 'Say\\ \\\"'", 4, "'Say\\ \\\"'", "Say \"hi\"\n"},
           {"prog topics remove '\"Past Lives\"' af", 5, "af", "after 1\n"},
           {"prog --host 'h\\ i' topics remove x af", 7, "af", "after 1 via h i\n"},
       }) {
    shell.write("case.zsh", fmt::format("compadd() {{ shift; print -rl -- \"$@\"; }}\n"
                                        "compdef() {{ : }}\n"
                                        "source ./prog.zsh\n"
                                        "words=({}); CURRENT={}; PREFIX={}\n"
                                        "_prog\n",
                                        c.words, c.current, c.prefix));
    std::string command =
        fmt::format("cd '{0}' && PATH='{0}':\"$PATH\" zsh -f ./case.zsh 2>&1", shell.dir.string());
    EXPECT_EQ(capture(command), c.expected) << c.words;
  }
}

}  // namespace
}  // namespace plovrin::cli
