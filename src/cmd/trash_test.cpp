// The trash commands against a fake service: the list and its pages, restoring one or several,
// purging one by one until a failure, emptying, and the checks that come before any request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Runs whole command lines through run or signedOut and compares exit code, stdout, stderr and the
// requests the fake service recorded. Each test registers its replies first, because the commands
// go out to the service as they run. Results belong on stdout, while page notes and errors belong
// on stderr, so the two are checked apart. The last test registers no replies at all and ends by
// proving that nothing was sent.
const std::string kTrashSignInError =
    "Error: you are not signed in. Run `plovrin auth login`, or pass --token or PLOVRIN_TOKEN\n";

// Two pages of the trash: a topic on the first, a rating and a category on the second.
FakeReply trashPage(const RecordedRequest& request) {
  // Anything but "2" gets the first page, including a first request that has no page parameter.
  const bool second = request.queryValue("page") == "2";
  const char* items =
      second
          ? R"([{"id": "trash-r2", "type": "rating", "name": "8.5 on Arrival",
                    "deletedAt": "2026-11-30T09:00:00Z", "daysLeft": 27},
                   {"id": "trash-c3", "type": "category", "name": "Podcasts",
                     "deletedAt": "2026-11-02", "daysLeft": 0}])"
          : R"([{"id": "trash-t1", "type": "topic", "name": "Old film", "deletedAt": "2026-12-01T10:00:00Z",
                    "daysLeft": 28}])";
  // The page number follows the same flag as the items, so the reply always agrees with itself;
  // the total of 3 is one item plus two.
  return FakeService::json(200, std::string(R"({"data": )") + items + R"(, "pagination": {"currentPage": )" +
                                    (second ? "2" : "1") + R"(, "lastPage": 2, "total": 3}})");
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class TrashCommand : public CommandTest {};

TEST_F(TrashCommand, ListFollowsThePagesAskedForInEveryForm) {
  // The fake does not filter by type, so a topic and a category come back even for "rating"; the
  // filter is checked through the query that was sent.
  service.on("GET", "/v1/trash", trashPage);

  auto all = run({"trash", "list", "--type", "rating", "--all"});
  ASSERT_EQ(all.code, 0) << all.err;
  // Columns are as wide as their longest cell plus two spaces, here set by "8.5 on Arrival" for
  // NAME. Both pages share one table with one header.
  EXPECT_EQ(all.out,
            "ID        TYPE      NAME            DELETED     DAYS LEFT\n"
            "trash-t1  topic     Old film        2026-12-01  28\n"
            "trash-r2  rating    8.5 on Arrival  2026-11-30  27\n"
            "trash-c3  category  Podcasts        2026-11-02  0\n");
  // The note describes the last page fetched and goes to stderr, which leaves only the table on
  // stdout.
  EXPECT_EQ(all.err, "Page 2 of 2 (3 in all).\n");
  auto asked = service.requests();
  ASSERT_EQ(asked.size(), 2u);
  // An exact match on the raw query also shows that the first request names no page.
  EXPECT_EQ(asked[0].rawQuery, "type=rating");
  EXPECT_EQ(asked[1].queryValue("page"), "2");
  EXPECT_EQ(asked[1].queryValue("type"), "rating");

  auto first = run({"trash", "list"});
  EXPECT_EQ(first.err, "Page 1 of 2 (3 in all). Next: --page 2\n");

  // With -q the page note is dropped too, so the output can be piped straight into restore or
  // purge.
  auto ids = run({"trash", "list", "-t", "topic", "--page", "2", "-q"});
  EXPECT_EQ(ids.out, "trash-r2\ntrash-c3\n");
  EXPECT_EQ(ids.err, "");

  // The limit of 2 crosses a page boundary: one item from page 1 and the first of the two on page
  // 2, leaving out trash-c3.
  auto json = run({"--json", "trash", "list", "--limit", "2"});
  EXPECT_EQ(jsonText(json.out), jsonText(R"([
    {"id": "trash-t1", "type": "topic", "name": "Old film", "deletedAt": "2026-12-01T10:00:00Z",
      "daysLeft": 28},
    {"id": "trash-r2", "type": "rating", "name": "8.5 on Arrival", "deletedAt": "2026-11-30T09:00:00Z",
     "daysLeft": 27}])"));
}

TEST_F(TrashCommand, AnEmptyTrashSaysNothingHere) {
  // The reply has no pagination object, which must be accepted as well.
  service.on("GET", "/v1/trash", FakeService::json(200, R"({"data": []})"));
  auto plain = run({"trash", "list"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  // Scripts still get a valid JSON array when there is nothing to list.
  EXPECT_EQ(run({"--json", "trash", "list"}).out, "[]\n");
}

TEST_F(TrashCommand, RestoreTakesOneRequestForOneIDOrForSeveral) {
  service.on(
      "POST", "/v1/trash/trash-t1/restore",
      FakeService::json(200, R"({"message": "Old film is back."})", {{"Plovrin-Trash-Item", "trash-t1"}}));
  service.on("POST", "/v1/trash/restore", FakeService::json(200, "{}"));
  // An empty body in a row means the request must carry none, as with a single id, whose path
  // already names it. The choice depends on the number of ids and not on where they came from: one
  // id on stdin takes the single path too. The last row mixes a space, a CRLF, a tab and a blank
  // line as separators and still yields three ids.
  const struct {
    std::vector<std::string> args;
    std::string stdinText;
    std::string path;
    std::string body;
    std::string out;
  } cases[] = {
      {{"trash-t1"}, "", "/v1/trash/trash-t1/restore", "", "Old film is back.\n"},
      {{"-"}, "trash-t1\n", "/v1/trash/trash-t1/restore", "", "Old film is back.\n"},
      {{"trash-t1", "trash-r2"},
       "",
       "/v1/trash/restore",
       R"({"items": ["trash-t1", "trash-r2"]})",
       "Restored.\n"},
      {{"-"},
       "trash-t1 trash-r2\r\n\ttrash-c3\n\n",
       "/v1/trash/restore",
       R"({"items": ["trash-t1", "trash-r2", "trash-c3"]})",
       "Restored.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Clears what earlier rows sent, so the count of one below is about this row alone.
    service.clearRequests();
    std::vector<std::string> args = {"trash", "restore"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // A restore puts nothing in the trash, so there is nothing to undo.
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(service.count(), 1u);
    EXPECT_EQ(service.last().path, c.path);
    // An empty body is compared as it is, since it would not parse as JSON.
    EXPECT_EQ(service.last().body.empty() ? "" : bodyOf(service.last()),
              c.body.empty() ? "" : jsonText(c.body));
  }

  auto json = run({"--json", "trash", "restore", "trash-t1"});
  // The item header of the reply must not leak into the JSON, which holds only the message.
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "Old film is back."})"));
}

TEST_F(TrashCommand, ARestoreTheServiceRefusesKeepsItsExitCode) {
  service.on("POST", "/v1/trash/trash-gone/restore",
             FakeService::json(404, R"({"message": "No such item."})"));
  service.on("POST", "/v1/trash/trash-r2/restore",
             FakeService::json(422, R"({"message": "The topic of this rating is gone.",
                                        "errors": {"topic": ["Restore Arrival first."]}})"));
  auto missing = run({"trash", "restore", "trash-gone"});
  EXPECT_EQ(missing.code, 5);
  // A 404 gets the program's own text and exit code 5; the service's "No such item." is not shown.
  EXPECT_EQ(missing.err,
            "Error: not found: no such id, or it is not visible to you. `plovrin search` finds ids.\n");
  auto refused = run({"trash", "restore", "trash-r2"});
  EXPECT_EQ(refused.code, 1);
  // A 422 keeps both the service's message and the detail listed under its field.
  EXPECT_NE(refused.err.find("The topic of this rating is gone."), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Restore Arrival first."), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
}

TEST_F(TrashCommand, PurgeGoesInOrderAndStopsAtTheFirstFailure) {
  service.on("DELETE", "/v1/trash/trash-t1", FakeService::empty(204));
  service.on("DELETE", "/v1/trash/trash-r2", FakeService::json(403, R"({"message": "Not yours."})"));
  auto result = run({"trash", "purge", "trash-t1", "trash-r2", "trash-c3", "--yes"});
  EXPECT_EQ(result.code, 1);
  // Nothing is reported as done, although trash-t1 was already deleted when the second request
  // failed.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: Not yours.\n");
  auto sent = service.requests();
  // Two requests for three ids: the 403 on trash-r2 ends the loop before trash-c3 is asked for.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, "/v1/trash/trash-t1");
  EXPECT_EQ(sent[1].path, "/v1/trash/trash-r2");
}

TEST_F(TrashCommand, PurgeReportsTheLastOutcome) {
  service.on("DELETE", "/v1/trash/trash-t1", FakeService::json(200, R"({"message": "Old film is gone."})"));
  service.on("DELETE", "/v1/trash/trash-c3", FakeService::empty(204));
  auto one = run({"trash", "purge", "trash-t1", "--yes"});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(one.out, "Old film is gone.\n");
  // The first reply has a message and the last, a 204, has none, so the fallback is printed
  // instead of "Old film is gone."
  auto piped = run({"trash", "purge", "-", "--yes"}, "trash-t1\ntrash-c3\n");
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, "Deleted for good.\n");
  EXPECT_EQ(service.count("DELETE", "/v1/trash/trash-c3"), 1u);
}

TEST_F(TrashCommand, EmptyReportsHowManyWentForGood) {
  // An empty message counts as none, so both forms show the fallback text.
  service.on("DELETE", "/v1/trash", FakeService::json(200, R"({"message": "", "purged": 3})"));
  auto plain = run({"trash", "empty", "--yes"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "The trash is empty.\n");
  auto json = run({"--json", "trash", "empty", "--yes"});
  // Compared as exact text, which also pins the indentation, the key order and the final newline.
  EXPECT_EQ(json.out, "{\n  \"message\": \"The trash is empty.\",\n  \"purged\": 3\n}\n");
}

TEST_F(TrashCommand, ChecksThatNeedNoServiceComeBeforeTheSignInCheck) {
  const struct {
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;
  } cases[] = {
      {{"purge", "trash-t1"}, "", "purging cannot be undone; add --yes to go ahead"},
      // Without --yes stdin is not even read.
      {{"purge", "-"}, "trash-t1\n", "purging cannot be undone; add --yes to go ahead"},
      {{"empty"}, "", "emptying the trash cannot be undone; add --yes to go ahead"},
      {{"restore"}, "", "requires at least 1 arg(s), only received 0"},
      {{"purge", "--yes"}, "", "requires at least 1 arg(s), only received 0"},
      {{"restore", "-"}, " \n\n", "no ids were given"},
      {{"list", "--limit", "0"}, "", "--limit is at least 1"},
      {{"list", "--all", "--limit", "5"}, "", "give --all or --limit, not both"},
      // Ids go into request paths: "trash/.." would be the whole trash.
      {{"purge", "..", "--yes"}, "", "not a trash item id: \"..\""},
      {{"restore", "trash-t1", "a/b"}, "", "not a trash item id: \"a/b\""},
      {{"restore", "-"}, "trash-t1\n.\n", "not a trash item id: \".\""},
      {{"empty", "now", "--yes"}, "", "unknown command \"now\" for \"plovrin trash empty\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"trash"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Run signed out on purpose: a check placed after the sign-in check would give exit code 4
    // here instead of 2.
    auto result = signedOut(args, RunOptions{.stdinText = c.stdinText});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // The same commands in valid form get past the usage checks and stop at the sign-in check.
  for (std::vector<std::string> args : {std::vector<std::string>{"trash", "list"},
                                        {"trash", "restore", "trash-t1"},
                                        {"trash", "purge", "trash-t1", "--yes"},
                                        {"trash", "empty", "--yes"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
    EXPECT_EQ(result.err, kTrashSignInError);
  }
  // Covers both loops: neither a usage error nor a missing sign-in may cost a request.
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
