// `topics status` and `topics progress`.
#include <gtest/gtest.h>

#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::kTopicPath;
using testing::LibraryCommandTest;

// Adds nothing to LibraryCommandTest but the suite name.
class TopicStatusCommand : public LibraryCommandTest {};

TEST_F(TopicStatusCommand, StatusSetsOrClearsIt) {
  // The reply's message differs from the expected output, which shows that the command prints its
  // own text and not the service's.
  service.on("PUT", kTopicPath + "/status",
             FakeService::json(200, R"({"message": "Marked as finished.", "data": {"status": "finished"}})"));
  service.on("DELETE", kTopicPath + "/status", FakeService::json(200, R"({"message": "Tracking removed."})"));
  struct Case {
    std::vector<std::string> flags;
    std::string out;
  };
  // Each word is run plain and with --json. The JSON is compared as exact text, so the order of
  // the fields, the indentation and the nulls for absent values are all part of what is tested.
  const std::vector<Case> cases = {
      {{"finished"}, "Status: finished.\n"},
      {{"none"}, "No longer tracked.\n"},
      {{"finished", "--json"},
       "{\n"
       "  \"message\": \"Status: finished.\",\n"
       "  \"tracking\": {\n"
       "    \"status\": \"finished\",\n"
       "    \"progressCurrent\": null,\n"
       "    \"progressTotal\": null,\n"
       "    \"progressUnit\": null,\n"
       "    \"startedAt\": null,\n"
       "    \"finishedAt\": null\n"
       "  }\n"
       "}\n"},
      {{"none", "--json"},
       "{\n"
       "  \"message\": \"No longer tracked.\",\n"
       "  \"tracking\": null\n"
       "}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = {"topics", "status", testing::kCategoryID, testing::kTopicID};
    // The status comes first in flags, so it lands as the third positional argument, after the
    // category and the topic.
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  // The first PUT, from the plain "finished" run: the body holds the status and nothing else.
  EXPECT_EQ(bodyOf(service.requests("PUT", kTopicPath + "/status")[0]),
            jsonText(R"({"status": "finished"})"));
  // Both "none" cases, plain and JSON, send a DELETE.
  EXPECT_EQ(service.count("DELETE", kTopicPath + "/status"), 2u);
}

TEST_F(TopicStatusCommand, ProgressSendsOnlyWhatIsGiven) {
  struct Case {
    std::vector<std::string> flags;
    std::string body;
    std::string reply;
    std::string out;
  };
  // A current value of 0 must be sent and printed, not taken for a missing flag. A total alone is
  // saved too, but the printed line has no figures, as there is no current value to show.
  const std::vector<Case> cases = {
      {{"--current", "0"}, R"({"current": 0})", R"({"progressCurrent": 0})", "Progress saved:  0.\n"},
      {{"--total", "412"}, R"({"total": 412})", R"({"progressTotal": 412})", "Progress saved:.\n"},
      {{"--current", "120", "--total", "412", "--unit", "page"},
       R"({"current": 120, "total": 412, "unit": "page"})",
       R"({"status": "in_progress", "progressCurrent": 120, "progressTotal": 412, "progressUnit": "page"})",
       "Progress saved:  120/412 page.\n"},
      {{"--current", "7.5", "--unit", "hour"},
       R"({"current": 7.5, "unit": "hour"})",
       R"({"progressCurrent": 7.5, "progressUnit": "hour"})",
       "Progress saved:  7.5 hour.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    service.clearRequests();
    // Registered again in each round because the reply differs by case: the printed progress comes
    // from the reply, and the body check looks at the request.
    service.on("PUT", kTopicPath + "/progress",
               FakeService::json(200, R"({"message": "Saved.", "data": )" + c.reply + "}"));
    std::vector<std::string> args = {"topics", "progress", testing::kCategoryID, testing::kTopicID};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // The whole body is compared, so a flag that was not given but sent as null or zero would fail
    // here.
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }

  service.on("PUT", kTopicPath + "/progress",
             FakeService::json(200, R"({"message": "Saved.", "data": {"progressTotal": 412}})"));
  auto json =
      run({"topics", "progress", testing::kCategoryID, testing::kTopicID, "--total", "412", "--json"});
  auto printed = nlohmann::json::parse(json.out);
  // The progress line is set as the report's text and does not reach the JSON message. The
  // service's "Saved." does not appear there either.
  EXPECT_EQ(printed["message"], "");
  EXPECT_EQ(printed["tracking"]["progressTotal"], 412);
}

TEST_F(TopicStatusCommand, WrongWordsFailBeforeTheSignInCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The choices are listed alphabetically in the messages, whatever order the code holds them in.
  // "Finished" with a capital is refused, and "nan" and "-inf" get through the flag parser and are
  // stopped by the command's own check.
  const std::vector<Case> cases = {
      {{"topics", "status", "books", "Piranesi", "Finished"},
       "the status is one of dropped, finished, in_progress, none, paused, planned, got \"Finished\""},
      {{"topics", "progress", "books", "Piranesi"}, "give --current, --total or --unit"},
      {{"topics", "progress", "books", "Piranesi", "--unit", "pages"},
       "--unit is one of chapter, episode, hour, item, page, percent, got \"pages\""},
      {{"topics", "progress", "books", "Piranesi", "--current", "nan"},
       "--current must be a number, like 120, got nan"},
      {{"topics", "progress", "books", "Piranesi", "--total", "-inf"},
       "--total must be a number, like 120, got -inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Run signed out, so code 2 shows that the words are judged first; a run that reached the
    // sign-in check would end with another code.
    auto result = runWith({.args = c.args, .signedIn = false});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // Covers every case above: none got as far as looking up the category or the topic.
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
