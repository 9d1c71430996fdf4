// The `tracking` list.
#include <gtest/gtest.h>

#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::LibraryCommandTest;

// Checks the tracking list against a fake service: which words are refused, what is asked for, and
// how the answer is printed. One stateless handler plays a queue of two pages, and the same test
// reads it filtered, whole and quiet. Requests are cleared between the first two runs so that
// their positions can be checked from zero.
class TrackingCommand : public LibraryCommandTest {};

TEST_F(TrackingCommand, WrongWordsFailBeforeTheSignInCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"tracking", "--status", "none"},
       "--status is one of dropped, finished, in_progress, paused, planned, got \"none\""},
      {{"tracking", "--all", "--limit", "5"}, "give --all or --limit, not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Signed out on purpose: code 2 then proves that the wrong words were noticed before the
    // missing sign-in.
    auto result = runWith({.args = c.args, .signedIn = false});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  EXPECT_EQ(service.count(), 0u);
}

// Two pages of the queue, answered by the page asked for.
FakeService::Handler queuePages() {
  return [](const RecordedRequest& request) {
    // Any other value, or no page at all, falls through to the first page, because the command
    // leaves the parameter out there.
    if (request.queryValue("page") == "2") {
      // A null rating and a status of blanks are the edge cases here; they must print as "not
      // rated" and "-".
      return FakeService::json(200, R"({"items": [
          {"id": "piranesi-z9y8x7", "name": "Piranesi", "categoryId": "books-m3n4b5", "rating": null,
           "scaleMax": 10, "tracking": {"status": "  "}}],
        "meta": {"current_page": 2, "last_page": 2, "total": 3}})");
    }
    // The two scales fill the same ten squares: 8 of 10 fills eight, 64 of 100 six and a half.
    // Dune's null tracking prints as "-".
    return FakeService::json(200, R"({"items": [
        {"id": "cowboy-bebop-q1w2e3", "name": "Cowboy Bebop", "categoryId": "shows-p0o9i8", "rating": 8,
         "scaleMax": 10, "tracking": {"status": "in_progress", "progressCurrent": 7}},
        {"id": "dune-r4t5y6", "name": "Dune", "categoryId": "books-m3n4b5", "rating": 64, "scaleMax": 100,
         "tracking": null}],
      "meta": {"current_page": 1, "last_page": 2, "total": 3}})");
  };
}

TEST_F(TrackingCommand, ListsTheQueueWithItsFilters) {
  service.on("GET", "/v1/tracking", queuePages());
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "books-m3n4b5", "name": "Books"}],
                                        "meta": {"current_page": 1, "last_page": 1, "total": 1}})"));

  auto first = run({"tracking", "--status", "in_progress", "--kind", "book", "--category", "Books"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "CATEGORY      ID                   NAME          STATUS          SCORE\n"
            "shows-p0o9i8  cowboy-bebop-q1w2e3  Cowboy Bebop  in_progress  7  "
            "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1\u25a1 8.0/10\n"
            "books-m3n4b5  dune-r4t5y6          Dune          -               "
            "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1\u25a1\u25a1 64/100\n");
  // The paging line goes to stderr, so stdout holds the table alone.
  EXPECT_EQ(first.err, "Page 1 of 2 (3 in all). Next: --page 2\n");
  auto asked = service.requests("GET", "/v1/tracking");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].queryValue("status"), "in_progress");
  EXPECT_EQ(asked[0].queryValue("kind"), "book");
  // The category was given by name, yet its id is what must be sent.
  EXPECT_EQ(asked[0].queryValue("category"), "books-m3n4b5");
  EXPECT_FALSE(asked[0].query.count("page"));

  // Without this, asked[1] below would not be the second request of the --all run.
  service.clearRequests();
  auto all = run({"tracking", "--all"});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_NE(all.out.find("books-m3n4b5  piranesi-z9y8x7      Piranesi      -               not rated\n"),
            std::string::npos)
      << all.out;
  // The line names the last page fetched, and with no page left it offers no next one.
  EXPECT_EQ(all.err, "Page 2 of 2 (3 in all).\n");
  asked = service.requests("GET", "/v1/tracking");
  ASSERT_EQ(asked.size(), 2u);
  // No status is made up for the user: the parameter is absent, not sent as planned.
  EXPECT_FALSE(asked[0].query.count("status"));
  EXPECT_EQ(asked[1].queryValue("page"), "2");

  auto quiet = run({"tracking", "--page", "2", "-q"});
  EXPECT_EQ(quiet.out, "piranesi-z9y8x7\n");
  // Quiet output drops the paging line too.
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace plovrin
