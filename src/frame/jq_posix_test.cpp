// --jq through the program's entry point: the results it prints, the mistakes it refuses before any
// request, and jq's own errors at run time.
#include <gtest/gtest.h>

#include <thread>

#include "build_info.h"
#include "frame/jq_filter.h"
#include "support/command_test.h"

namespace plovrin {
namespace jq_test {

// With these numbers each expression has one checkable answer: the topic counts add up to 15, so
// half is 7.5, and only Books passes scaleMax > 10, because Films sits exactly at 10 and the
// comparison is strict.
const char* const kCategories = R"({"data": [
  {"id": "films-k7qm2x", "name": "Films", "topicsCount": 12, "scaleMin": 1, "scaleMax": 10},
  {"id": "books-a1b2c3", "name": "Books", "topicsCount": 3, "scaleMin": 0, "scaleMax": 100}]})";
// The username stands before the name here, so output in name order can be told from the reply's
// own order. The name is a plain string, which makes .data.name.first fail at run time.
const char* const kMe = R"({"data": {"username": "mara", "name": "Mara Voss", "stats": {"ratings": 41}}})";

class JqOutput : public CommandTest {};

// Each case runs a whole command against the fake service and compares standard output exactly,
// line ends included. A text result prints without quotes, while a number, null, array or object
// prints as indented JSON.
TEST_F(JqOutput, PrintsEachResultTextsAsTheyAreAndTheRestAsJSON) {
  service.on("GET", "/v1/categories", FakeService::json(200, kCategories));
  service.on("GET", "/v1/me", FakeService::json(200, kMe));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--json", "categories", "list", "--jq", ".[].name"}, "Films\nBooks\n"},
      {{"--json", "categories", "list", "--jq", ".[] | .id, .scaleMax"},
       "films-k7qm2x\n10\nbooks-a1b2c3\n100\n"},
      // Members keep the order the command writes them in.
      {{"--json", "categories", "list", "--jq", ".[1] | {name, id}"},
       "{\n  \"name\": \"Books\",\n  \"id\": \"books-a1b2c3\"\n}\n"},
      {{"--json", "categories", "list", "--jq", "map(.topicsCount) | add / 2"}, "7.5\n"},
      {{"--json", "categories", "list", "--jq", "empty"}, ""},
      {{"--json", "categories", "list", "--jq", "[.[] | select(.scaleMax > 10)] | length"}, "1\n"},
      // `api` prints JSON without --json, with its members in name order.
      {{"api", "me", "--jq", ".data.username"}, "mara\n"},
      {{"api", "me", "--jq", ".data"},
       "{\n  \"name\": \"Mara Voss\",\n  \"stats\": {\n    \"ratings\": 41\n  },\n  \"username\": "
       "\"mara\"\n}\n"},
      {{"api", "me", "--jq", ".data | keys"}, "[\n  \"name\",\n  \"stats\",\n  \"username\"\n]\n"},
      {{"api", "me", "--jq", ".missing"}, "null\n"},
      // A text is no longer JSON: its control characters are shown, not obeyed.
      {{"api", "me", "--jq", R"("bell\u0007 and \u001b[2J")"}, "bell^G and ^[[2J\n"},
      {{"--json", "version", "--jq", ".version"}, std::string(build::kVersion) + "\n"},
  };
  for (const auto& c : cases) {
    // The last argument is the jq expression in every case, so a failure names the expression it
    // belongs to.
    SCOPED_TRACE(c.args.back());
    auto result = run(c.args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // An expression with no results, such as `empty`, is a success too: exit code 0 and nothing on
    // either stream.
    EXPECT_EQ(result.err, "");
  }
}

// The answer 3 needs the items of both pages joined before the filter runs. Filtering page by page
// would print 2 and then 1.
TEST_F(JqOutput, FiltersTheOneArrayOfEveryPageOfAPIPaginate) {
  // The reply depends on the cursor: without one it gives t1 and t2 and points to c2, and with c2
  // it gives t3 and a null cursor, which ends the paging.
  service.on("GET", "/v1/topics", [](const RecordedRequest& request) {
    return FakeService::json(200,
                             request.queryValue("cursor") == "c2"
                                 ? R"({"data": [{"id": "t3"}], "meta": {"nextCursor": null}})"
                                 : R"({"data": [{"id": "t1"}, {"id": "t2"}], "meta": {"nextCursor": "c2"}})");
  });
  auto result = run({"api", "topics", "--paginate", "--jq", "length"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "3\n");
  EXPECT_EQ(service.count(), 2u);
}

// Exit code 2 marks a usage error, against 1 for a filter that fails while running. No replies are
// registered, since no case should get as far as the service.
TEST_F(JqOutput, MistakesAreUsageErrorsBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"categories", "list", "--jq", ".[].name"}, "Error: --jq filters the JSON output; add --json"},
      {{"categories", "list", "-q", "--jq", "."}, "Error: --jq filters the JSON output; add --json"},
      {{"--json", "categories", "list", "--jq", ".[] |"}, "Error: invalid --jq expression: syntax error"},
      {{"api", "me", "--jq", "map("}, "Error: invalid --jq expression: syntax error"},
      {{"api", "me", "--jq", "nosuchfunction(1)"},
       "Error: invalid --jq expression: nosuchfunction/1 is not defined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto result = run(c.args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and leaves room for the text that follows, such as the usage hint.
    EXPECT_EQ(result.err.rfind(c.firstLine, 0), 0u) << result.err;
    EXPECT_NE(result.err.find(kUsageHint), std::string::npos) << result.err;
  }
  // Counted after the loop, so a request made by any of the cases fails the test.
  EXPECT_EQ(service.count(), 0u);
}

// The first case yields "mara" before its second half fails, yet standard output must stay empty.
// Results therefore have to be held back until the run has ended well.
TEST_F(JqOutput, ErrorsAtRunTimeFailWithJqsMessageAndPrintNothing) {
  service.on("GET", "/v1/me", FakeService::json(200, kMe));
  // The content type claims JSON and the body is not, so the failure comes from reading the body.
  service.on("GET", "/v1/page", FakeService::text(200, "not json", "application/json"));
  // Deeper than jq reads, though not than plovrin does.
  service.on("GET", "/v1/deep", FakeService::json(200, std::string(300, '[') + std::string(300, ']')));
  struct Case {
    std::vector<std::string> args;
    // Compared as a prefix: the last two cases stop after the colon, where a detail of the
    // parser's follows.
    std::string err;
  } cases[] = {
      {{"api", "me", "--jq", ".data.username, .data.name.first"},
       "Error: jq: Cannot index string with string \"first\"\n"},
      {{"api", "me", "--jq", "error(\"no such rating\")"}, "Error: jq: no such rating\n"},
      {{"api", "me", "--jq", "\"stopped here\" | halt_error"}, "Error: jq: stopped here\n"},
      {{"api", "me", "--jq", "repeat(1)"},
       "Error: jq: the expression gave more results than plovrin prints\n"},
      {{"api", "page", "--jq", "."}, "Error: the reply is not JSON, so --jq cannot filter it: "},
      {{"api", "deep", "--jq", "."}, "Error: jq cannot read the value to filter: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto result = run(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
  }
}

// Neither expression ever gives a first result: one collects a huge array, the other calls itself
// without end. The limit on the number of results cannot stop them, only the one on memory.
TEST_F(JqOutput, AnExpressionThatWouldFillTheMemoryIsStopped) {
  service.on("GET", "/v1/me", FakeService::json(200, kMe));
  RunOptions options;
  // 64 << 20 is 67108864 bytes, the 64 MiB that the expected message names.
  options.setup = [](App& app) { app.Output.jqLimits.maxMemoryBytes = 64 << 20; };
  for (std::string expression : {"[range(1e12)]", "def f: [f]; f"}) {
    SCOPED_TRACE(expression);
    auto result = run({"api", "me", "--jq", expression}, options);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: jq: the expression needs more than 64 MiB of memory\n");
  }
  // The filter works on after a run that was stopped.
  auto after = run({"api", "me", "--jq", ".data.username"}, options);
  EXPECT_EQ(after.out, "mara\n");
}

// The run takes no context of its own, so the cancellation has to reach it through the one given
// to compileJqFilter. `last` gives nothing until the range is used up, and so no result can end
// the run early.
TEST(JqFilterRun, EndsAtOnceWhenCancelled) {
  Context ctx = Context::background();
  auto filter = compileJqFilter("last(range(1e12))", ctx);
  ASSERT_TRUE(filter) << filter.error().message();
  // The thread holds a copy of the context, and cancelling the copy must cancel the filter's too.
  // The pause gives the run time to be under way.
  std::thread cancel([ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ctx.cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto results = (*filter)->run(JSON::object());
  // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the whole process.
  cancel.join();
  ASSERT_FALSE(results);
  EXPECT_TRUE(errorAs<CancelledError>(results.error())) << results.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace jq_test
}  // namespace plovrin
