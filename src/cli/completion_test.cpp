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
const bool runAsTestProgram = [] {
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
        CompleteCase{{"-"}, "--help\n--host\n--json\n-h\n"}, CompleteCase{{"list", "--limit="}, ""}));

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

TEST(BashCompletion, LoadsAndCompletesThroughTheProgram) {
  namespace fs = std::filesystem;
  TempFolder folder;
  fs::path dir = folder.path();
  fs::path self = fs::read_symlink("/proc/self/exe");
  {
    std::ofstream wrapper(dir / "prog");
    wrapper << "#!/bin/sh\nPLOVRIN_CLI_TEST_PROGRAM=1 exec '" << self.string() << "' \"$@\"\n";
  }
  fs::permissions(dir / "prog", fs::perms::owner_all);
  TestTree tree;
  ASSERT_TRUE(tree.execute({"completion", "bash"}).ok());
  {
    std::ofstream script(dir / "prog.bash");
    script << tree.out.str();
  }

  struct Case {
    std::string words;  // COMP_WORDS
    int cword;          // COMP_CWORD
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"prog ''", 1, "completion\nhelp\nlist\ntopics\n"},
           {"prog to", 1, "topics\ntopic\n"},
           {"prog topics ''", 2, "add\nremove\n"},
           {"prog --host h topic r", 4, "remove\nrm\n"},
           {"prog list --li", 2, "--limit\n"},
           {"prog help topics ''", 3, "add\nremove\n"},
           {"prog l x", 1, "list\nls\n"},  // the cursor on "l": later words do not count
       }) {
    // The words are quoted for the inner single-quoted script.
    std::string quoted;
    for (char ch : c.words) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    std::string command = fmt::format(
        "cd '{0}' && PATH='{0}':\"$PATH\" bash --norc --noprofile -c '"
        "source ./prog.bash && complete -p prog >/dev/null && "
        "COMP_WORDS=({1}); COMP_CWORD={2}; __prog_complete; "
        "printf \"%s\\n\" \"${{COMPREPLY[@]}}\"' 2>&1",
        dir.string(), quoted, c.cword);
    EXPECT_EQ(capture(command), c.expected) << c.words;
  }
}

}  // namespace
}  // namespace plovrin::cli
