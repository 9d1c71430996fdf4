// Commands: finding the command, argument validators, hooks, help, error printing.
#include <gtest/gtest.h>

#include "cli/test_tree.h"

namespace plovrin::cli {
namespace {

using testing::TestTree;

// One row of the validator table. `count` is how many arguments the test makes up, and `name`
// becomes the suffix of the generated test's name, so it must be unique among the rows and hold
// only letters, digits and underscores.
struct ValidatorCase {
  std::string name;
  ArgsValidator validator;
  int count;
  std::string message;  // "" when the count is accepted
};

class ValidatorTest : public ::testing::TestWithParam<ValidatorCase> {};

// The command here is bare, with no parent and no sub-commands, so its path is just "cmd" and the
// unknown-command message carries no suggestions.
TEST_P(ValidatorTest, AcceptsOrNamesTheCounts) {
  Command cmd;
  cmd.use = "cmd";
  Args args;
  // Makes the words a0, a1 and so on. The text matters for noArgs, which quotes the first
  // argument: the row none1 passes {"a0"} and expects "a0" in its message.
  for (int i = 0; i < GetParam().count; ++i) args.push_back("a" + std::to_string(i));
  Status status = GetParam().validator(cmd, args);
  // Success is mapped to "", so one comparison covers both outcomes: a wrongly accepted count and
  // a wrongly refused one both show up as differing text.
  EXPECT_EQ(status.ok() ? "" : status.error().message(), GetParam().message);
}

// The rows sit on and just past the limits. For rangeArgs(1, 2), the counts 1 and 2 pass while 0
// and 3 are refused.
INSTANTIATE_TEST_SUITE_P(
    Counts, ValidatorTest,
    ::testing::Values(
        ValidatorCase{"none0", noArgs(), 0, ""},
        ValidatorCase{"none1", noArgs(), 1, R"(unknown command "a0" for "cmd")"},
        ValidatorCase{"exact2of2", exactArgs(2), 2, ""},
        ValidatorCase{"exact2of1", exactArgs(2), 1, "accepts 2 arg(s), received 1"},
        ValidatorCase{"exact2of3", exactArgs(2), 3, "accepts 2 arg(s), received 3"},
        ValidatorCase{"min1of1", minimumArgs(1), 1, ""},
        ValidatorCase{"min2of1", minimumArgs(2), 1, "requires at least 2 arg(s), only received 1"},
        ValidatorCase{"max1of0", maximumArgs(1), 0, ""},
        ValidatorCase{"max1of2", maximumArgs(1), 2, "accepts at most 1 arg(s), received 2"},
        ValidatorCase{"range1to2of1", rangeArgs(1, 2), 1, ""},
        ValidatorCase{"range1to2of2", rangeArgs(1, 2), 2, ""},
        ValidatorCase{"range1to2of0", rangeArgs(1, 2), 0, "accepts between 1 and 2 arg(s), received 0"},
        ValidatorCase{"range1to2of3", rangeArgs(1, 2), 3, "accepts between 1 and 2 arg(s), received 3"}),
    [](const auto& info) { return info.param.name; });

// One command line and its outcome. `ran` holds the full path rather than the word typed, so
// {"ls"} expects "prog list". With both `ran` and `message` empty, the call succeeds without a run
// step, as for a group that prints its help.
struct RunCase {
  Args argv;
  std::string ran;      // the command whose run step ran, "" for none
  std::string message;  // the error, "" for success
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of RunCase. A failing row is then shown as its command line.
void PrintTo(const RunCase& c, std::ostream* os) { *os << fmt::format("{}", fmt::join(c.argv, " ")); }

class FindTest : public ::testing::TestWithParam<RunCase> {};

// Each row gets a fresh tree. `ran` is compared on failures too, which proves that a refused
// command line never reached a run step.
TEST_P(FindTest, RunsTheNamedCommandOrSaysWhyNot) {
  TestTree tree;
  Status status = tree.execute(GetParam().argv);
  EXPECT_EQ(status.ok() ? "" : status.error().message(), GetParam().message);
  EXPECT_EQ(tree.ran, GetParam().ran);
}

// In "--json topics --host h add x", --json is a switch, so topics is the first command word;
// --host takes h as its value, so the walk goes on to add and leaves x as the argument. In "topics
// x add" the walk stops at x. Suggestions come by either rule: "hlep" is two edits from help,
// while "top" is three from topics but is a prefix of it. After "--", list is an argument of the
// root, so even an exact name is reported as unknown.
INSTANTIATE_TEST_SUITE_P(
    Commands, FindTest,
    ::testing::Values(
        RunCase{{}, "prog", ""}, RunCase{{"list"}, "prog list", ""}, RunCase{{"ls"}, "prog list", ""},
        RunCase{{"topic", "rm", "a", "b"}, "prog topics remove", ""},
        RunCase{{"topics", "add", "x"}, "prog topics add", ""},
        RunCase{{"--json", "topics", "--host", "h", "add", "x"}, "prog topics add", ""},
        // The command word must come first among the words that are not flags.
        RunCase{{"topics", "x", "add"}, "", R"(unknown command "x" for "prog topics")"},
        // Validators of the command found.
        RunCase{{"topics", "add"}, "", "accepts 1 arg(s), received 0"},
        RunCase{{"topics", "rm"}, "", "requires at least 1 arg(s), only received 0"},
        RunCase{{"list", "a", "b", "c", "d"}, "", "accepts at most 3 arg(s), received 4"},
        // Unknown command words, with suggestions when a name is close or starts with the word.
        RunCase{{"lst"}, "", "unknown command \"lst\" for \"prog\"\n\nDid you mean this?\n\tlist"},
        RunCase{{"top"}, "", "unknown command \"top\" for \"prog\"\n\nDid you mean this?\n\ttopics"},
        RunCase{{"hlep"}, "", "unknown command \"hlep\" for \"prog\"\n\nDid you mean this?\n\thelp"},
        RunCase{{"zzz"}, "", R"(unknown command "zzz" for "prog")"},
        RunCase{
            {"topics", "ad"}, "", "unknown command \"ad\" for \"prog topics\"\n\nDid you mean this?\n\tadd"},
        RunCase{{"--", "list"}, "", "unknown command \"list\" for \"prog\"\n\nDid you mean this?\n\tlist"},
        // A pure group prints its help.
        RunCase{{"topics"}, "", ""}));

// The full text is compared, so order and spacing count as well. The root has both a run step and
// sub-commands, hence two usage lines, and the hidden __complete must not be listed. Its
// persistent flags appear under "Flags:" here, but under "Global Flags:" for descendants.
TEST(Help, RootLayout) {
  TestTree tree;
  ASSERT_TRUE(tree.execute({"--help"}).ok());
  EXPECT_EQ(tree.out.str(),
            "prog does things.\n"
            "Second line.\n"
            "\n"
            "Usage:\n"
            "  prog [flags]\n"
            "  prog [command]\n"
            "\n"
            "Available Commands:\n"
            "  completion  Generate the autocompletion script for the specified shell\n"
            "  help        Help about any command\n"
            "  list        List things\n"
            "  topics      Manage topics\n"
            "\n"
            "Flags:\n"
            "  -h, --help          help for prog\n"
            "      --host string   API host\n"
            "      --json          print JSON\n"
            "\n"
            "Use \"prog [command] --help\" for more information about a command.\n");
  // The root can run by itself, so this shows that --help came before its run step.
  EXPECT_EQ(tree.ran, "");
}

// Covers the flag table: a flag without a shorthand keeps the blank slot so the long names line
// up, string defaults are quoted while numbers are not, and the inherited flags get a section and
// a column width of their own.
TEST(Help, CommandLayout) {
  TestTree tree;
  ASSERT_TRUE(tree.execute({"list", "-h"}).ok());
  EXPECT_EQ(tree.out.str(),
            "List things\n"
            "\n"
            "Usage:\n"
            "  prog list [filter] [flags]\n"
            "\n"
            "Aliases:\n"
            "  list, ls\n"
            "\n"
            "Examples:\n"
            "  prog list\n"
            "  prog list -n 5\n"
            "\n"
            "Flags:\n"
            "      --dim stringArray   dimension scores (default [d])\n"
            "  -h, --help              help for list\n"
            "  -n, --limit int         how many to show (default 20)\n"
            "      --min float         lowest score\n"
            "  -q, --quiet             print ids only\n"
            "      --sort field        order by field (default \"name\")\n"
            "  -t, --tag strings       tags to match\n"
            "      --yes               go ahead\n"
            "\n"
            "Global Flags:\n"
            "      --host string   API host\n"
            "      --json          print JSON\n");
  EXPECT_EQ(tree.err.str(), "");
}

// Without a run step only the "[command]" usage line is left. The command column keeps the width
// it has in the root's help, although the longest name here is just "remove".
TEST(Help, GroupWithoutRunStep) {
  TestTree tree;
  ASSERT_TRUE(tree.execute({"topics"}).ok());
  EXPECT_EQ(tree.out.str(),
            "Manage topics\n"
            "\n"
            "Usage:\n"
            "  prog topics [command]\n"
            "\n"
            "Aliases:\n"
            "  topics, topic\n"
            "\n"
            "Available Commands:\n"
            "  add         Add a topic\n"
            "  remove      Remove topics\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for topics\n"
            "\n"
            "Global Flags:\n"
            "      --host string   API host\n"
            "      --json          print JSON\n"
            "\n"
            "Use \"prog topics [command] --help\" for more information about a command.\n");
}

// The help command must resolve aliases as the normal walk does: "help topic" gives the same text
// as "topics --help". The comparisons need `out` to hold the output of the latest execute alone.
TEST(Help, HelpCommandPrintsTheNamedCommandsHelp) {
  TestTree tree;
  ASSERT_TRUE(tree.execute({"topics", "--help"}).ok());
  std::string viaFlag = tree.out.str();
  ASSERT_TRUE(tree.execute({"help", "topic"}).ok());
  EXPECT_EQ(tree.out.str(), viaFlag);
  ASSERT_TRUE(tree.execute({"help", "topics", "add"}).ok());
  // rfind with position 0 can match only at the start, so this is a prefix test; the flag sections
  // after it are left open.
  EXPECT_EQ(tree.out.str().rfind("Add a topic\n\nUsage:\n  prog topics add <name> [flags]\n", 0), 0u);
  ASSERT_TRUE(tree.execute({"help"}).ok());
  EXPECT_EQ(tree.out.str(), tree.root->helpText());

  // The message names all the words given, "topics nope", even though topics itself exists.
  Status unknown = tree.execute({"help", "topics", "nope"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), R"(unknown help topic "topics nope")");
}

// A command's own -h wins over the implicit help shorthand: "-h a" stores "a" in host and the
// command runs. Help is then reachable as --help, and its line shows an empty shorthand slot.
TEST(Help, AShortHOfTheCommandLeavesOnlyLongHelp) {
  TestTree tree;
  std::string host;
  tree.add->flags().addString("hostname", 'h', &host, "", "host name");
  ASSERT_TRUE(tree.execute({"topics", "add", "x", "-h", "a"}).ok());
  EXPECT_EQ(host, "a");
  ASSERT_TRUE(tree.execute({"topics", "add", "--help"}).ok());
  EXPECT_NE(tree.out.str().find("      --help              help for add\n"), std::string::npos)
      << tree.out.str();
}

// The recorded text pins what the hook sees: the command being run rather than the root that owns
// the hook, one positional argument, and json already true although --json comes after x.
TEST(Hooks, PreRunRunsAfterValidationAndBeforeTheRunStep) {
  TestTree tree;
  std::vector<std::string> events;
  tree.root->persistentPreRun = [&](Command& cmd, const Args& args) {
    events.push_back(
        fmt::format("root pre-run for {} ({} args, json={})", cmd.commandPath(), args.size(), tree.json));
    return ok();
  };
  ASSERT_TRUE(tree.execute({"topics", "add", "x", "--json"}).ok());
  EXPECT_EQ(events, std::vector<std::string>{"root pre-run for prog topics add (1 args, json=true)"});
  EXPECT_EQ(tree.ran, "prog topics add");

  // Invalid arguments: neither the hook nor the command runs.
  events.clear();
  // `add` needs one argument, so validation fails before the hook's turn.
  EXPECT_FALSE(tree.execute({"topics", "add"}).ok());
  EXPECT_TRUE(events.empty());

  // The nearest hook replaces the farther one.
  tree.topics->persistentPreRun = [&](Command&, const Args&) {
    events.push_back("topics pre-run");
    return ok();
  };
  // For add, the hook on topics is nearer than the root's and runs alone. list is not below
  // topics, so it still gets the root's. That event says json=false because each execute restores
  // the defaults, undoing the earlier --json.
  ASSERT_TRUE(tree.execute({"topics", "add", "x"}).ok());
  ASSERT_TRUE(tree.execute({"list"}).ok());
  EXPECT_EQ(events,
            (std::vector<std::string>{"topics pre-run", "root pre-run for prog list (0 args, json=false)"}));
}

// The hook's error comes back from execute unchanged, and the run step is skipped.
TEST(Hooks, APreRunErrorStopsTheCommand) {
  TestTree tree;
  tree.root->persistentPreRun = [](Command&, const Args&) -> Status {
    return errorf("give --json or --quiet, not both");
  };
  Status status = tree.execute({"list"});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "give --json or --quiet, not both");
  EXPECT_EQ(tree.ran, "");
}

TEST(Hooks, HelpAndTheFrameworksCommandsSkipThePreRun) {
  TestTree tree;
  int preRuns = 0;
  tree.root->persistentPreRun = [&](Command&, const Args&) {
    ++preRuns;
    return ok();
  };
  // Three ways around the hook: a help flag at different depths, a group with no run step, and the
  // framework's own commands.
  for (const Args& argv : std::vector<Args>{{"-h"},
                                            {"list", "--help"},
                                            {"topics", "add", "-h"},
                                            {"topics"},
                                            {"help", "list"},
                                            {"completion", "bash"},
                                            {"__complete", "l"}}) {
    Status status = tree.execute(argv);
    EXPECT_TRUE(status.ok()) << fmt::format("{}", fmt::join(argv, " "));
    EXPECT_EQ(tree.ran, "");
  }
  EXPECT_EQ(preRuns, 0);
  // A counter-check: an ordinary command does trigger the hook, so the zero above is not due to a
  // hook that was never connected.
  ASSERT_TRUE(tree.execute({"list"}).ok());
  EXPECT_EQ(preRuns, 1);
}

// The steps build on one another, since the silence switches are plain fields that stay set
// between executes. First both error and usage are printed, then the error alone, then nothing.
TEST(Errors, PrintedWithTheUsageUnlessSilenced) {
  TestTree tree;
  EXPECT_FALSE(tree.execute({"topics", "add"}).ok());
  EXPECT_EQ(tree.err.str(), "Error: accepts 1 arg(s), received 0\n" + tree.add->usageText() + "\n");
  EXPECT_EQ(tree.out.str(), "");
  EXPECT_EQ(tree.add->usageText().rfind("Usage:\n  prog topics add <name> [flags]\n\nFlags:\n", 0), 0u);

  // Set on the root, yet it holds for list, the command being run.
  tree.root->silenceUsage = true;
  EXPECT_FALSE(tree.execute({"list", "--nope"}).ok());
  EXPECT_EQ(tree.err.str(), "Error: unknown flag: --nope\n");

  tree.root->silenceErrors = true;
  tree.list->run = [](Command&, const Args&) -> Status { return errorf("it failed"); };
  // Silencing affects printing only; the caller still receives the error.
  Status status = tree.execute({"list"});
  EXPECT_EQ(status.error().message(), "it failed");
  EXPECT_EQ(tree.err.str(), "");
  EXPECT_EQ(tree.out.str(), "");
}

// The context is cancelled before execute starts. The framework does not stop for that: the run
// step is still called and sees the cancellation through cmd.context().
TEST(Run, TheCommandReachesTheContextAndTheRootsStreams) {
  TestTree tree;
  Context ctx = Context::background();
  ctx.cancel();
  bool cancelled = false;
  tree.add->run = [&](Command& cmd, const Args& args) {
    cancelled = cmd.context().cancelled();
    cmd.out() << "added " << args[0] << "\n";
    cmd.err() << "note\n";
    return ok();
  };
  // Goes through the root directly in order to pass its own context.
  ASSERT_TRUE(tree.root->execute(ctx, {"topics", "add", "x"}).ok());
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(tree.out.str(), "added x\n");
  EXPECT_EQ(tree.err.str(), "note\n");
}

// An inherited flag such as json is a valid name to ask about on list and answers false when not
// given; only a name that resolves to no flag aborts. EXPECT_DEATH runs the call in a child
// process and matches its stderr against the pattern, so the abort does not end the test run.
TEST(Run, AskingWhetherAFlagThatDoesNotExistChangedStopsTheProgram) {
  TestTree tree;
  ASSERT_TRUE(tree.root->execute(Context::background(), {"list", "--limit", "3"}).ok());
  EXPECT_TRUE(tree.list->changed("limit"));
  EXPECT_FALSE(tree.list->changed("json")) << "an inherited flag not given";
  // A typo must not read as "not given".
  EXPECT_DEATH((void)tree.list->changed("limt"), "Command::changed: list has no flag --limt");
}

// `add` has no sub-command called list, so the words can only be resolved by starting at the root.
TEST(Run, ExecuteOnACommandRunsFromTheRoot) {
  TestTree tree;
  ASSERT_TRUE(tree.add->execute(Context::background(), {"list", "a"}).ok());
  EXPECT_EQ(tree.ran, "prog list");
}

// The first tree is checked after the second has run with other values, so any shared flag target
// or `changed` mark would show as limit 2 or host "b".
TEST(Run, TwoTreesDoNotShareState) {
  TestTree first;
  TestTree second;
  ASSERT_TRUE(first.execute({"list", "-n", "1"}).ok());
  ASSERT_TRUE(second.execute({"list", "-n", "2", "--host", "b"}).ok());
  EXPECT_EQ(first.limit, 1);
  EXPECT_EQ(first.host, "");
  EXPECT_TRUE(first.list->changed("limit"));
  EXPECT_FALSE(first.list->changed("host"));
  EXPECT_EQ(second.limit, 2);
}

// Neither word is a flag of list, so parsing them would fail. Here they arrive as two positional
// arguments, within the three that list accepts.
TEST(Run, DisabledFlagParsingPassesEveryWord) {
  TestTree tree;
  tree.list->disableFlagParsing = true;
  ASSERT_TRUE(tree.execute({"list", "--nope", "-x"}).ok());
  EXPECT_EQ(tree.ranArgs, (Args{"--nope", "-x"}));
}

TEST(Names, PathsAndQuoting) {
  TestTree tree;
  EXPECT_EQ(tree.add->name(), "add");
  EXPECT_EQ(tree.add->commandPath(), "prog topics add");
  // An alias leads to the same Command object, so the pointers are compared.
  EXPECT_EQ(tree.root->findChild("topic"), tree.topics);
  EXPECT_EQ(tree.root->findChild("nope"), nullptr);
  // Quote and backslash gain a backslash, tab has a short form, and the control byte 1 falls back
  // to \x01. The expected side is a raw string, so its backslashes are literal.
  EXPECT_EQ(goQuote("a\"b\\c\td\x01"), R"("a\"b\\c\td\x01")");
  EXPECT_EQ(goQuote("Café"), "\"Café\"");
  // The byte 0xff cannot occur in valid UTF-8 and is escaped, whereas the two bytes of é above
  // pass through unchanged.
  EXPECT_EQ(goQuote("\xff"), R"("\xff")");
}

}  // namespace
}  // namespace plovrin::cli
