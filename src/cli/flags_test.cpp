// Flag parsing: the accepted forms, the parser's error messages, changed(), defaults between runs.
#include <gtest/gtest.h>

#include "cli/test_tree.h"

namespace plovrin::cli {
namespace {

using testing::TestTree;

// One command line that must parse, and the values it must leave behind.
struct ParseCase {
  // The words after the program name, which execute does not expect.
  Args argv;
  std::string values;  // TestTree::values() after the run
};

// googletest finds this by argument lookup and prints the command line for a case instead of its
// raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << fmt::format("{}", fmt::join(c.argv, " ")); }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// The error message is streamed only when the assertion fails, so error() is not asked of a good
// status. Checking `ran` as well shows that the alias "ls" reaches the same command as "list".
TEST_P(ParseTest, StoresFlagsAndArguments) {
  TestTree tree;
  Status status = tree.execute(GetParam().argv);
  ASSERT_TRUE(status.ok()) << status.error().message();
  EXPECT_EQ(tree.ran, "prog list");
  EXPECT_EQ(tree.values(), GetParam().values);
}

// The values of a run that sets no flag. It leaves out "args=", so that each case can put its own
// arguments in front.
const std::string kDefaults =
    "host= json=false limit=20 quiet=false min=0 dim=[d] tag=[] yes=false sort=name";

// The short forms differ in where the value comes from. In "-n5" it is the rest of the word, in
// "-n=5" the '=' is dropped, and in "-qn 5" the switch q takes nothing, so n takes the next word.
// That next word is taken even when it starts with a dash, as "-5" and "-name" show. "-t" and
// "--tag" name the same flag, so their values collect in one list: "a,b", "c" and an empty value
// give a, b and c.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseTest,
    ::testing::Values(
        ParseCase{{"list"}, "args=[] " + kDefaults}, ParseCase{{"ls", "a", "b"}, "args=[a|b] " + kDefaults},
        ParseCase{{"list", "--limit=5"},
                  "args=[] host= json=false limit=5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "--limit", "5"},
                  "args=[] host= json=false limit=5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-n5"},
                  "args=[] host= json=false limit=5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-n", "5"},
                  "args=[] host= json=false limit=5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-n=5"},
                  "args=[] host= json=false limit=5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-n", "-5"},
                  "args=[] host= json=false limit=-5 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-qn", "5"},
                  "args=[] host= json=false limit=5 quiet=true min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-qn7"},
                  "args=[] host= json=false limit=7 quiet=true min=0 dim=[d] tag=[] yes=false sort=name"},
        // Interspersed: flags after positional arguments.
        ParseCase{{"list", "a", "--limit", "5", "b", "-q"},
                  "args=[a|b] host= json=false limit=5 quiet=true min=0 dim=[d] tag=[] yes=false sort=name"},
        // "--" ends the flags; "-" is an argument.
        ParseCase{{"list", "--", "-n", "5"}, "args=[-n|5] " + kDefaults},
        ParseCase{{"list", "-", "--yes"},
                  "args=[-] host= json=false limit=20 quiet=false min=0 dim=[d] tag=[] yes=true sort=name"},
        // Persistent flags of the root, before or after the command word.
        ParseCase{{"--host", "h", "--json", "list"},
                  "args=[] host=h json=true limit=20 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "--host=h"},
                  "args=[] host=h json=false limit=20 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        // Switches: alone, or with an explicit value.
        ParseCase{{"list", "--yes=false", "--json=true"},
                  "args=[] host= json=true limit=20 quiet=false min=0 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "-q=false"}, "args=[] " + kDefaults},
        // Numbers.
        ParseCase{{"list", "--min", "0.5"},
                  "args=[] host= json=false limit=20 quiet=false min=0.5 dim=[d] tag=[] yes=false sort=name"},
        ParseCase{{"list", "--min=-1.5e1"},
                  "args=[] host= json=false limit=20 quiet=false min=-15 dim=[d] tag=[] yes=false sort=name"},
        // Repeatable text: the first occurrence replaces the default, commas are kept.
        ParseCase{
            {"list", "--dim", "a,b", "--dim", "c"},
            "args=[] host= json=false limit=20 quiet=false min=0 dim=[a,b|c] tag=[] yes=false sort=name"},
        // Comma-separated lists: each occurrence split at commas; an empty value adds nothing.
        ParseCase{
            {"list", "-t", "a,b", "--tag", "c", "--tag="},
            "args=[] host= json=false limit=20 quiet=false min=0 dim=[d] tag=[a|b|c] yes=false sort=name"},
        // Text values may start with a dash or be empty.
        ParseCase{
            {"list", "--sort", "-name", "--host="},
            "args=[] host= json=false limit=20 quiet=false min=0 dim=[d] tag=[] yes=false sort=-name"}));

// One command line that must fail, and the whole message expected.
struct ErrorCase {
  Args argv;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << fmt::format("{}", fmt::join(c.argv, " ")); }

class FlagErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The empty `ran` shows that a flag error stops the run before the command's own code.
TEST_P(FlagErrorTest, FailsWithTheParserMessage) {
  TestTree tree;
  Status status = tree.execute(GetParam().argv);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), GetParam().message);
  EXPECT_EQ(tree.ran, "");
}

// In "-qxy" the switch q has been consumed when x fails, so the message shows the remaining "-xy";
// "-qn" is reported as "-n" for the same reason. The reasons after the flag name come from
// Flag::set: "1.5" fails as an int because the parse stops at the '.', 99999999999 is past
// INT_MAX, and " 1" fails because leading blanks are not skipped. The rejected value appears
// twice, quoted and escaped both times, once from the parser's wrapping and once from the reason.
INSTANTIATE_TEST_SUITE_P(
    Messages, FlagErrorTest,
    ::testing::Values(
        ErrorCase{{"list", "--nope"}, "unknown flag: --nope"},
        ErrorCase{{"list", "--nope=3"}, "unknown flag: --nope"},
        ErrorCase{{"list", "-x"}, "unknown shorthand flag: 'x' in -x"},
        ErrorCase{{"list", "-qxy"}, "unknown shorthand flag: 'x' in -xy"},
        ErrorCase{{"list", "---x"}, "bad flag syntax: ---x"},
        ErrorCase{{"list", "--=x"}, "bad flag syntax: --=x"},
        ErrorCase{{"list", "--limit"}, "flag needs an argument: --limit"},
        ErrorCase{{"list", "-n"}, "flag needs an argument: 'n' in -n"},
        ErrorCase{{"list", "-qn"}, "flag needs an argument: 'n' in -n"},
        ErrorCase{
            {"list", "--limit", "x"},
            R"(invalid argument "x" for "-n, --limit" flag: strconv.ParseInt: parsing "x": invalid syntax)"},
        ErrorCase{
            {"list", "-n", "1.5"},
            R"(invalid argument "1.5" for "-n, --limit" flag: strconv.ParseInt: parsing "1.5": invalid )"
            R"(syntax)"},
        ErrorCase{{"list", "--limit=99999999999"},
                  R"(invalid argument "99999999999" for "-n, --limit" flag: strconv.ParseInt: parsing )"
                  R"("99999999999": value out of range)"},
        ErrorCase{
            {"list", "--min", "abc"},
            R"(invalid argument "abc" for "--min" flag: strconv.ParseFloat: parsing "abc": invalid syntax)"},
        ErrorCase{
            {"list", "--min", " 1"},
            R"(invalid argument " 1" for "--min" flag: strconv.ParseFloat: parsing " 1": invalid syntax)"},
        ErrorCase{{"list", "--yes=maybe"},
                  R"(invalid argument "maybe" for "--yes" flag: strconv.ParseBool: parsing "maybe": invalid )"
                  R"(syntax)"},
        ErrorCase{{"list", "--limit", "a\"b\n"},
                  R"(invalid argument "a\"b\n" for "-n, --limit" flag: strconv.ParseInt: parsing "a\"b\n": )"
                  R"(invalid syntax)"},
        // A flag of a sub-command is unknown on its parent.
        ErrorCase{{"topics", "--limit", "5"}, "unknown flag: --limit"}));

// The hook sits on the root while the error happens in "list", so this checks both that the search
// goes up the tree and which command the hook is given.
TEST(FlagErrorFunc, NearestHookReceivesEveryFlagError) {
  TestTree tree;
  std::string seenBy;
  tree.root->flagErrorFunc = [&](Command& cmd, const Error& err) {
    // Records the command whose flags failed to parse, not the one that owns the hook: "prog
    // list", not "prog".
    seenBy = cmd.commandPath();
    return exitError(ExitCode::usage, err);
  };
  Status status = tree.execute({"list", "--nope"});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "unknown flag: --nope");
  // This must be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(errorAs<ExitError>(status.error()), nullptr);
  EXPECT_EQ(errorAs<ExitError>(status.error())->code, ExitCode::usage);
  EXPECT_EQ(seenBy, "prog list");

  // A nearer hook wins; argument errors do not go through it.
  tree.list->flagErrorFunc = [](Command&, const Error& err) { return wrap("list: ", err); };
  // The root's hook is still installed here, so the "list: " prefix shows that the one on the
  // command itself was used.
  EXPECT_EQ(tree.execute({"list", "-x"}).error().message(), "list: unknown shorthand flag: 'x' in -x");
  Status argsStatus = tree.execute({"list", "a", "b", "c", "d"});
  // Neither hook has touched this error: the message has no "list: " prefix, and the next check
  // finds no ExitError from the root's hook.
  EXPECT_EQ(argsStatus.error().message(), "accepts at most 3 arg(s), received 4");
  EXPECT_EQ(errorAs<ExitError>(argsStatus.error()), nullptr);
}

// What counts is that the flag was given, not that its value differs: 20 is also the default of
// limit.
TEST(Changed, TellsWhatTheCommandLineSet) {
  TestTree tree;
  ASSERT_TRUE(tree.execute({"list", "--limit", "20", "--json", "-t", "a"}).ok());
  EXPECT_TRUE(tree.list->changed("limit"));  // set, even to its default
  EXPECT_TRUE(tree.list->changed("json"));   // inherited from the root
  // The root owns the json flag, so giving it after "list" shows on both commands.
  EXPECT_TRUE(tree.root->changed("json"));
  // Given as "-t" but asked for by its long name, the name changed() takes.
  EXPECT_TRUE(tree.list->changed("tag"));
  EXPECT_FALSE(tree.list->changed("quiet"));
  EXPECT_FALSE(tree.list->changed("help"));
  // Asking of a name the command has no flag of stops the program (Run.AskingWhetherAFlag...).
}

// The same tree is executed three times, because the values and `changed` marks of one run must
// not reach the next.
TEST(Changed, EveryExecuteStartsFromTheDefaults) {
  TestTree tree;
  ASSERT_TRUE(
      tree.execute({"list", "-qn", "3", "--dim", "x", "-t", "a", "--sort", "date", "--host", "h"}).ok());
  // This first run moves most values off their defaults, so that the comparison with kDefaults
  // below means something.
  EXPECT_EQ(tree.values(),
            "args=[] host=h json=false limit=3 quiet=true min=0 dim=[x] tag=[a] yes=false sort=date");
  ASSERT_TRUE(tree.execute({"list"}).ok());
  EXPECT_EQ(tree.values(), "args=[] " + kDefaults);
  EXPECT_FALSE(tree.list->changed("limit"));
  EXPECT_FALSE(tree.list->changed("host"));
  // A repeatable flag starts over, too, instead of adding to the last run's values.
  ASSERT_TRUE(tree.execute({"list", "--dim", "y"}).ok());
  // If `changed` were still set from the first run, Flag::set would not clear the list, and "y"
  // would be added to the default "d".
  EXPECT_EQ(tree.dims, std::vector<std::string>{"y"});
}

// The -1 is replaced by 4 with no execute at all, since adding a flag resets it. Names must match
// in full, so "pages" does not find "page".
TEST(Changed, AFlagIsStoredWhenAdded) {
  int value = -1;
  FlagSet flags;
  flags.addInt("page", 0, &value, 4, "page");
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(flags.has("page"));
  EXPECT_FALSE(flags.has("pages"));
}

// Both the root and "topics add" define "host" here, each with its own variable, so the two
// strings show which definition received the value.
TEST(Shadowing, ALocalFlagHidesAnInheritedOneOfTheSameName) {
  TestTree tree;
  std::string localHost;
  tree.add->flags().addString("host", 'H', &localHost, "", "the topic's host");
  ASSERT_TRUE(tree.execute({"topics", "add", "x", "-H", "mine"}).ok());
  EXPECT_EQ(localHost, "mine");
  EXPECT_EQ(tree.host, "");
  // Flags are parsed by the command found, wherever they stand.
  ASSERT_TRUE(tree.execute({"--host", "h", "topics", "add", "x"}).ok());
  // Although "--host" stands before the command words, where only the root's flag might seem to
  // apply, the value goes to the local flag of "add" and the root's stays empty.
  EXPECT_EQ(localHost, "h");
  EXPECT_EQ(tree.host, "");
}

// The longest name column is "      --dim stringArray" with 23 characters, so usages start after
// 26 and "really" is indented by 26 blanks. The switches show no type name. quiet and dim show no
// default, because false and an empty list are zero values, while force shows its true after the
// last line of its usage.
TEST(FlagUsages, AlignsNamesAndShowsNonZeroDefaults) {
  int page = 0;
  double min = 0;
  bool quiet = false;
  bool force = false;
  std::vector<std::string> tags;
  std::vector<std::string> dims;
  FlagSet flags;
  flags.addInt("page", 0, &page, 1, "page to show");
  flags.addDouble("min", 0, &min, 0.5, "lowest score");
  flags.addBool("quiet", 'q', &quiet, false, "ids only");
  flags.addBool("force", 0, &force, true, "force it\nreally");
  flags.addStringList("tag", 0, &tags, {"a", "b"}, "tags");
  flags.addStringArray("dim", 0, &dims, {}, "dimensions");
  // A vector of Flag* does not convert to a vector of const Flag*, so the pointers are copied into
  // a second one. They keep the order of the add calls, which is the order of the listing.
  std::vector<Flag*> added = flags.all();
  std::vector<const Flag*> all(added.begin(), added.end());
  EXPECT_EQ(formatFlagUsages(all),
            "      --page int          page to show (default 1)\n"
            "      --min float         lowest score (default 0.5)\n"
            "  -q, --quiet             ids only\n"
            "      --force             force it\n"
            "                          really (default true)\n"
            "      --tag strings       tags (default [a,b])\n"
            "      --dim stringArray   dimensions\n");
}

}  // namespace
}  // namespace plovrin::cli
