// Sub-commands added unbuilt (Command::addLazy): a run builds only what its words go into, and the
// tree behaves in every way as the same tree built at once.
#include <gtest/gtest.h>

#include "cli/internals.h"
#include "cli/man.h"
#include "cli/test_tree.h"

namespace plovrin::cli {
namespace {

using testing::TestTree;

// Copies of what one run left in its tree, kept as separate fields so that a failed comparison
// says which of them differs.
struct Outcome {
  std::string message;  // "" for success
  std::string out;
  std::string err;
  std::string ran;
};

// TestTree::execute clears both streams, `ran` and `ranArgs` before it runs, so the outcome holds
// this run's output alone, even on a tree that has run before. The error is read only when the
// status is a failure.
Outcome runOn(TestTree& tree, const Args& argv) {
  Status status = tree.execute(argv);
  return {status.ok() ? "" : status.error().message(), tree.out.str(), tree.err.str(), tree.ran};
}

class SameAsBuiltAtOnce : public ::testing::TestWithParam<Args> {};

// Each tree has its own flag targets and streams, so the two runs can't touch each other. `host`
// and `json` belong to the root, which is never added lazily, so they are compared for all words;
// the targets of list's flags need the condition at the end.
TEST_P(SameAsBuiltAtOnce, PrintsAndRunsTheSame) {
  TestTree eager;
  TestTree lazy(true);
  Outcome expected = runOn(eager, GetParam());
  Outcome got = runOn(lazy, GetParam());
  EXPECT_EQ(got.message, expected.message);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_EQ(got.ran, expected.ran);
  EXPECT_EQ(lazy.host, eager.host);
  EXPECT_EQ(lazy.json, eager.json);
  EXPECT_EQ(lazy.ranArgs, eager.ranArgs);
  // The flags of a command not built are not there yet: their targets keep what they held.
  if (lazy.listBuilds > 0) {
    // TestTree starts `limit` at 0 while its flag's default is 20, so for words like "topics",
    // which leave list unbuilt, comparing all values would report a difference that doesn't
    // matter.
    EXPECT_EQ(lazy.values(), eager.values());
  }
}

// Each Args becomes a test of its own, named by its index (case0, case1 and so on), because gtest
// allows no blanks or dashes in names. A new entry in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Words, SameAsBuiltAtOnce,
    ::testing::Values(Args{}, Args{"--help"}, Args{"-h"}, Args{"help"},
                      Args{"list", "a", "-n", "3", "-t", "x,y"}, Args{"ls", "--json"},
                      Args{"--host", "h", "topic", "rm", "a", "b"}, Args{"topics", "add", "x"},
                      Args{"topics"}, Args{"topics", "--help"}, Args{"topic", "-h"}, Args{"help", "topic"},
                      Args{"help", "topics", "add"}, Args{"help", "nope"}, Args{"lst"}, Args{"top"},
                      Args{"zzz"}, Args{"topics", "ad"}, Args{"list", "--nope"}, Args{"topics", "add"},
                      Args{"completion", "bash"}, Args{"__complete", ""}, Args{"__complete", "t"},
                      Args{"__complete", "l"}, Args{"__complete", "-"}, Args{"__complete", "--"},
                      Args{"__complete", "topics", ""}, Args{"__complete", "topic", "r"},
                      Args{"__complete", "help", ""}, Args{"__complete", "help", "topics", ""},
                      Args{"__complete", "topics", "remove", "P"}, Args{"__complete", "list", "-"},
                      Args{"__complete", "--host", "h", "topics", "rm", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The two numbers in each row are how often list and topics are built by a single run of the
// words.
TEST(Lazy, BuildsOnlyWhatTheWordsGoInto) {
  struct Case {
    Args argv;
    int listBuilds;
    int topicsBuilds;
  };
  for (const Case& c : std::vector<Case>{
           // The root's help, the completion of command names and "did you mean" need no child built.
           {{}, 0, 0},
           {{"--help"}, 0, 0},
           {{"help"}, 0, 0},
           {{"lst"}, 0, 0},
           {{"zzz"}, 0, 0},
           {{"__complete", ""}, 0, 0},
           {{"__complete", "to"}, 0, 0},
           {{"__complete", "-"}, 0, 0},
           {{"completion", "bash"}, 0, 0},
           // A command, its alias, its help or its own completion builds that command only.
           {{"list"}, 1, 0},
           {{"ls", "-n", "2"}, 1, 0},
           {{"topic", "add", "x"}, 0, 1},
           {{"topics", "--help"}, 0, 1},
           {{"help", "topics"}, 0, 1},
           {{"__complete", "topics", ""}, 0, 1},
           {{"__complete", "list", "-"}, 1, 0},
       }) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.argv, " ")));
    // A fresh tree for each row, as the counters only go up and a built child stays built. The
    // run's status is dropped: only the counts matter here, and some rows are words that name no
    // command.
    TestTree tree(true);
    (void)tree.execute(c.argv);
    EXPECT_EQ(tree.listBuilds, c.listBuilds);
    EXPECT_EQ(tree.topicsBuilds, c.topicsBuilds);
  }
}

TEST(Lazy, AChildIsBuiltOnceAndKeptAcrossRuns) {
  TestTree tree(true);
  // This run builds topics; the next goes through its alias and must find the command already in
  // place.
  ASSERT_TRUE(tree.execute({"topics", "add", "x"}).ok());
  ASSERT_TRUE(tree.execute({"topic", "rm", "x"}).ok());
  // The path is made of the commands' own names, so "topic rm" is recorded as "prog topics
  // remove".
  EXPECT_EQ(tree.ran, "prog topics remove");
  ASSERT_TRUE(tree.execute({"list", "-n", "5"}).ok());
  ASSERT_TRUE(tree.execute({"list"}).ok());
  // The run before set the limit to 5. A second run on the same built command must give 20, not
  // the 5 left over.
  EXPECT_EQ(tree.limit, 20) << "the flags of a built child get their defaults again";
  // Two runs went into each command, yet each count stays at 1.
  EXPECT_EQ(tree.listBuilds, 1);
  EXPECT_EQ(tree.topicsBuilds, 1);
}

TEST(Lazy, WhatWalksTheWholeTreeSeesAllOfIt) {
  TestTree eager;
  TestTree lazy(true);
  // Asking for the list of children is enough to build them: nothing has run on this tree, and
  // both counts are 1 right after.
  ASSERT_EQ(lazy.root->commands().size(), 2u);
  EXPECT_EQ(lazy.listBuilds, 1);
  EXPECT_EQ(lazy.topicsBuilds, 1);
  // `topics` was set inside the builder, so equal pointers show that the tree holds the very
  // object the builder returned, not a copy.
  EXPECT_EQ(lazy.root->findChild("topics"), lazy.topics);
  EXPECT_EQ(lazy.topics->commands().size(), 2u);
  EXPECT_EQ(lazy.topics->parent(), lazy.root.get());

  // A second lazy tree, since the first is already built by now; here manPages has to do the
  // building itself.
  TestTree forPages(true);
  ManHeader header{.source = "prog 1.0", .manual = "Prog Manual"};
  auto expected = manPages(*eager.root, header);
  auto got = manPages(*forPages.root, header);
  // Stops the test on a mismatch, as the loop below indexes both vectors with the same i.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].text, expected[i].text);
  }
}

TEST(Lazy, AChildBuiltOtherThanItWasAddedStopsTheProgram) {
#ifdef NDEBUG
  // The check is an assertion, which NDEBUG compiles out, so there would be no death to see.
  GTEST_SKIP() << "checked in builds with assertions only";
#else
  Command root;
  root.use = "prog";
  // Name and aliases agree between the entry and the built command; only the short help differs,
  // "List things" against "List some things", and that alone must be enough.
  root.addLazy({.name = "list", .shortHelp = "List things", .build = [] {
                  auto list = std::make_unique<Command>();
                  list->use = "list";
                  list->shortHelp = "List some things";
                  list->run = [](Command&, const Args&) { return ok(); };
                  return list;
                }});
  // findChild triggers the build. The statement runs in a child process, so the test program
  // itself lives on. The message is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH((void)root.findChild("list"), "prog was added as \"list\" \\(\"List things\", 0 aliases\\)");
#endif
}

}  // namespace
}  // namespace plovrin::cli
