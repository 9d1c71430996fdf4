// The reactions group against a fake service: who reacted and how many are hidden, adding,
// swapping and taking back a reaction, planning the topic of someone's rating, and the usage
// mistakes that must send nothing.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Runs whole command lines against canned replies and compares exit code, standard output and
// standard error separately, since hints such as the hidden count belong on the latter. The `on`
// calls set the reply for a method and path, `run` executes a command, and `service.last()` and
// `service.count()` show what was sent. Commands go through `signedOut` where the order of
// argument checks and sign-in matters. Expected JSON passes through inOrder, so the order of
// members is part of what is compared.
struct ReactionsCommand : CommandTest {
  // The JSON form of the text with its members in the order written: --json keeps the order of
  // a record's members.
  static std::string inOrder(std::string_view text) { return jsonForm(*parseJSON(text)); }
};

// The counts name love before agree, while the --json expectation has agree first, so the order
// printed is shown to be the program's own and not the reply's.
const char* const kReactionSummaryReply = R"({"message": "Reaction saved.",
    "data": {"counts": {"love": 2, "agree": 1}, "total": 3, "mine": "love"}})";

// Covers the three forms of `list` output: table, bare usernames and JSON.
TEST_F(ReactionsCommand, ListNamesTheSubjectByItsKindInTheSingularOrPlural) {
  service.on("GET", "/v1/reactions/ratings/r1", FakeService::json(200, R"({"data": {"people": [
      {"name": "Mara Lind", "username": "mara", "reaction": "love"},
      {"name": "Jo", "username": "jo", "reaction": "curious"}], "hiddenCount": 2}})"));
  service.on("GET", "/v1/reactions/notes/n1", FakeService::json(200, R"({"data": {"people": [
      {"name": "Ada", "username": "ada", "reaction": "funny"}]}})"));

  // Both spellings have to reach the same plural path; the count of 2 after the loop confirms it.
  for (const char* kind : {"rating", "ratings"}) {
    SCOPED_TRACE(kind);
    auto result = run({"reactions", "list", kind, "r1"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "USERNAME  NAME       REACTION\n"
              "mara      Mara Lind  love\n"
              "jo        Jo         curious\n");
    // The hidden count stays out of standard output, so a piped table has only rows of people.
    EXPECT_EQ(result.err, "And 2 more you cannot see.\n");
  }
  EXPECT_EQ(service.count("GET", "/v1/reactions/ratings/r1"), 2u);

  // Uses the group's alias, and a reply without hiddenCount, which has to read as zero and print
  // no extra line.
  auto notes = run({"react", "list", "notes", "n1"});
  EXPECT_EQ(notes.out, "USERNAME  NAME  REACTION\nada       Ada   funny\n");
  EXPECT_EQ(notes.err, "");
  auto quiet = run({"reactions", "list", "note", "n1", "-q"});
  EXPECT_EQ(quiet.out, "ada\n");
  EXPECT_EQ(quiet.err, "");
  // Two people are hidden here as well, but the number is in the JSON, so standard error stays
  // empty.
  auto json = run({"--json", "reactions", "list", "rating", "r1"});
  EXPECT_EQ(json.out, inOrder(R"({"people": [
      {"name": "Mara Lind", "username": "mara", "reaction": "love"},
      {"name": "Jo", "username": "jo", "reaction": "curious"}], "hiddenCount": 2})"));
  EXPECT_EQ(json.err, "");
}

// The reply has no people member at all, which has to be read as an empty list and not as a
// failure.
TEST_F(ReactionsCommand, ListWhereEveryoneIsHiddenSaysSo) {
  service.on("GET", "/v1/reactions/ratings/r2", FakeService::json(200, R"({"data": {"hiddenCount": 3}})"));
  auto result = run({"reactions", "list", "rating", "r2"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // Both lines are on standard error: first the notice for an empty table, then the count, in the
  // order listReactions produces them.
  EXPECT_EQ(result.err, "Nothing here.\nAnd 3 more you cannot see.\n");
}

TEST_F(ReactionsCommand, AddAndRemoveReportTheirOwnSentenceAndTheNewSummary) {
  service.on("PUT", "/v1/reactions/notes/n1", FakeService::json(200, kReactionSummaryReply));
  // Sends counts as an empty array and leaves out mine. The --json check at the end of this test
  // expects them normalized to an empty object and null.
  service.on("DELETE", "/v1/reactions/ratings/r1",
             FakeService::json(200, R"({"message": "Removed.", "data": {"counts": [], "total": 0}})"));

  // The service's own message is not the program's sentence here.
  auto added = run({"reactions", "add", "note", "n1", "love"});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "Reacted.\n");
  // The reaction travels in the body; the kind and id are only in the path.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"reaction": "love"})"));

  // The same change under --json: the sentence becomes message and the summary goes under
  // reactions.
  auto addedJSON = run({"--json", "reactions", "add", "notes", "n1", "love"});
  EXPECT_EQ(addedJSON.out, inOrder(R"({"message": "Reacted.",
      "reactions": {"counts": {"agree": 1, "love": 2}, "total": 3, "mine": "love"}})"));

  auto removed = run({"reactions", "remove", "rating", "r1"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "Reaction taken back.\n");
  auto removedJSON = run({"--json", "reactions", "remove", "ratings", "r1"});
  EXPECT_EQ(removedJSON.out, inOrder(R"({"message": "Reaction taken back.",
      "reactions": {"counts": {}, "total": 0, "mine": null}})"));
}

TEST_F(ReactionsCommand, PlanPutsTheTopicInTheCategoryGivenOrLetsTheServiceChoose) {
  service.on("POST", "/v1/reactions/ratings/r1/plan", FakeService::json(200, R"({"data": {
      "topic": {"id": "dune-p4p4p4", "name": "Dune", "categoryId": "books-a1b2c3", "categoryName": "Books"},
      "message": "Dune is on your planned list in Books."}})"));

  // Without --category the body has to be an empty object, not one with a blank category, because
  // that is how the choice is left to the service.
  auto chosen = run({"reactions", "plan", "r1"});
  EXPECT_EQ(chosen.code, 0) << chosen.err;
  EXPECT_EQ(chosen.out, "Dune is on your planned list in Books.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText("{}"));

  // An id given as the category is sent on unchanged, and -q swaps the sentence for the topic's
  // id.
  auto given = run({"reactions", "plan", "r1", "--category", "books-a1b2c3", "-q"});
  EXPECT_EQ(given.code, 0) << given.err;
  EXPECT_EQ(given.out, "dune-p4p4p4\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"category": "books-a1b2c3"})"));

  auto json = run({"--json", "reactions", "plan", "r1"});
  EXPECT_EQ(json.out, inOrder(R"({"message": "Dune is on your planned list in Books.",
      "topic": {"id": "dune-p4p4p4", "name": "Dune", "categoryId": "books-a1b2c3",
        "categoryName": "Books"}})"));
}

// The fallback sentence is used when the reply has no message. The topic here also lacks its
// category members, and the command still succeeds.
TEST_F(ReactionsCommand, PlanWithoutAMessageSaysItIsOnThePlannedList) {
  service.on("POST", "/v1/reactions/ratings/r1/plan",
             FakeService::json(200, R"({"data": {"topic": {"id": "dune-p4p4p4", "name": "Dune"}}})"));
  auto result = run({"reactions", "plan", "r1"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "On your planned list.\n");
}

TEST_F(ReactionsCommand, UsageMistakesComeBeforeTheSignInCheckAndSendNothing) {
  struct Case {
    // What follows `reactions` on the command line; the loop puts the group name in front.
    std::vector<std::string> args;
    // The bare message; the loop adds the "Error: " prefix and the usage hint.
    std::string message;
  };
  // Covers the kind, the reaction word, ids that would alter the path, a blank --category,
  // argument counts and a flag that `remove` does not have. The case "s" matters because dropping
  // its plural ending leaves nothing.
  const std::vector<Case> cases = {
      {{"list", "Rating", "r1"}, "reactions are on a rating or a note, got \"Rating\""},
      {{"list", "ratingss", "r1"}, "reactions are on a rating or a note, got \"ratingss\""},
      {{"remove", "topic", "t1"}, "reactions are on a rating or a note, got \"topic\""},
      {{"add", "s", "r1", "love"}, "reactions are on a rating or a note, got \"s\""},
      {{"add", "rating", "r1", "Love"},
       "the reaction is one of agree, curious, funny, love, surprised, got \"Love\""},
      {{"add", "note", "n1", ""}, "the reaction is one of agree, curious, funny, love, surprised, got \"\""},
      // The id goes into the request's path.
      {{"list", "rating", ".."}, "not a rating id: \"..\""},
      {{"add", "note", "n1/..", "love"}, "not a note id: \"n1/..\""},
      {{"remove", "notes", "n1?x"}, "not a note id: \"n1?x\""},
      {{"plan", "."}, "not a rating id: \".\""},
      {{"plan", "r1", "--category", ""}, "the category is missing"},
      {{"list", "rating"}, "accepts 2 arg(s), received 1"},
      {{"add", "rating", "r1"}, "accepts 3 arg(s), received 2"},
      {{"remove", "rating", "r1", "-q"}, "unknown shorthand flag: 'q' in -q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"reactions"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Signed out on purpose: exit code 2 rather than 4 proves that the argument check ran before
    // the sign-in check.
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }

  // The counterpart: the arguments are valid, so the sign-in check is reached and ends each
  // command with 4.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"reactions", "list", "rating", "r1"},
                                               {"reactions", "add", "rating", "r1", "love"},
                                               {"reactions", "remove", "note", "n1"},
                                               {"reaction", "plan", "r1"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
  }
  // Counts requests of both loops together, so neither a usage mistake nor a missing sign-in may
  // reach the service.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(ReactionsCommand, TheGroupAloneExplainsHowToNameARatingOrNote) {
  auto help = run({"reactions"});
  EXPECT_EQ(help.code, 0) << help.err;
  // The phrase has to stay on one line of the long help; wrapping the text in the middle of it
  // would fail this search.
  EXPECT_NE(help.out.find("A rating or note is named by its kind (rating or note) and its id"),
            std::string::npos)
      << help.out;
  // --help has to work without the rating id that `plan` otherwise requires.
  auto plan = run({"reactions", "plan", "--help"});
  EXPECT_NE(plan.out.find("the category of yours that fits it best."), std::string::npos) << plan.out;
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
