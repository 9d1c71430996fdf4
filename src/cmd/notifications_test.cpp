// The notification commands and the feed against a fake service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Runs the notification commands and the feed against a fake service, comparing output, exit codes
// and the requests sent. Handlers go onto `service` first; some build their reply from the page or
// cursor asked for, so one handler serves a whole listing. The request log grows with each run in
// a test, and several checks pick a request by its position in it. Signed-out runs then show that
// argument mistakes are reported ahead of the missing sign-in, and that neither reaches the
// service.
constexpr const char* kFirstNotification = "9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23";

struct Notifications : CommandTest {};

TEST_F(Notifications, ListShowsStateDateAndOneLineThenTheUnreadCount) {
  service.on("GET", "/v1/notifications", [](const RecordedRequest& request) {
    // A request without a page number is answered with the first page, as is any page other than
    // 2.
    const bool second = request.queryValue("page") == "2";
    nlohmann::ordered_json item =
        second ? nlohmann::ordered_json{{"id", "n-2"},
                                        {"title", "Robin reacted"},
                                        {"message", ""},
                                        {"createdAt", "2026-12-01T08:00:00Z"},
                                        {"read", true}}
               : nlohmann::ordered_json{{"id", kFirstNotification},
                                        {"title", "Friend request"},
                                        {"message", "Robin   wants to\nbe friends\x1b[2J"},
                                        {"createdAt", "2026-12-02T10:30:00Z"},
                                        {"read", false}};
    // The braces around `item` make a list of one. The two pages give different unread counts, 9
    // and 3, so the output shows which of them was used.
    nlohmann::ordered_json body = {
        {"data", {item}},
        {"pagination", {{"currentPage", second ? 2 : 1}, {"lastPage", 2}, {"total", 2}}},
        {"unreadCount", second ? 3 : 9}};
    return FakeService::json(200, body.dump());
  });
  auto result = run({"notifications", "list", "--all", "--unread"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The message's run of spaces and its line break shrink to single spaces, and its escape
  // character is shown as ^[ instead of reaching the terminal. The second notification has an
  // empty message, so its title stands without a colon.
  EXPECT_EQ(result.out,
            "ID                                    STATE   DATE        NOTIFICATION\n"
            "9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23  unread  2026-12-02  Friend request: Robin wants to be "
            "friends^[[2J\n"
            "n-2                                   read    2026-12-01  Robin reacted\n");
  EXPECT_EQ(result.err, "Page 2 of 2 (2 in all).\n3 unread.\n") << "the count of the last page fetched";
  // The first recorded request belongs to the run above; --unread has to be passed to the service,
  // not applied to the rows afterwards.
  EXPECT_EQ(service.requests()[0].queryValue("unread"), "1");

  // Without --all only the first page's id comes out, and -q drops both the page line and the
  // unread count from stderr.
  auto ids = run({"notifications", "list", "-q"});
  EXPECT_EQ(ids.out, std::string(kFirstNotification) + "\n");
  EXPECT_EQ(ids.err, "");
  // JSON keeps the message as sent, with its three spaces, line break and escape character; the
  // tidying belongs to the table.
  auto json = run({"--json", "notifications", "list"});
  EXPECT_EQ(jsonText(json.out), jsonText(R"([{"id": "9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23",
    "title": "Friend request", "message": "Robin   wants to\nbe friends\u001b[2J",
    "createdAt": "2026-12-02T10:30:00Z", "read": false}])"));
}

TEST_F(Notifications, NoUnreadOnesSaysSoWithACountOfZero) {
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  // Also covers the group's other name, `inbox`, and the short form of --unread. The reply has no
  // pagination member, and that must not be an error.
  auto result = run({"inbox", "list", "-u"});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Nothing here.\n0 unread.\n");
}

TEST_F(Notifications, ReadMarksEachInOrderAndStopsAtTheFirstFailure) {
  // a-1 succeeds and b-2 fails, so c-3 must not be asked for. Stdout stays empty although a-1 has
  // been marked by then, and the 404 becomes exit code 5.
  service.on("PUT", "/v1/notifications/a-1", FakeService::json(200, "{}"));
  service.on("PUT", "/v1/notifications/b-2",
             FakeService::json(404, R"({"message": "No such notification."})"));
  auto result = run({"notifications", "read", "a-1", "b-2", "c-3"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(service.count("PUT", "/v1/notifications/c-3"), 0u);
  EXPECT_EQ(bodyOf(service.requests()[0]), jsonText(R"({"read": true})"));

  auto one = run({"notifications", "read", "a-1"});
  EXPECT_EQ(one.code, 0);
  EXPECT_EQ(one.out, "Marked read.\n");

  service.on("PUT", "/v1/notifications/a-1", FakeService::json(200, "{}"));
  // Marking unread uses the same method and path as marking read; the body alone tells them apart,
  // so that is what is checked.
  auto unread = run({"notifications", "unread", "a-1"});
  EXPECT_EQ(unread.out, "Marked unread.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"read": false})"));
}

TEST_F(Notifications, ReadAllSaysSoWhateverTheServiceSays) {
  // The service's own sentence differs from the command's, so the test fails if "12 marked." is
  // passed on in either form of output.
  service.on("PUT", "/v1/notifications/read-all", FakeService::json(200, R"({"message": "12 marked."})"));
  auto plain = run({"notifications", "read", "--all"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "All notifications are read.\n");
  auto json = run({"--json", "notifications", "read", "-a"});
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "All notifications are read."})"));
}

TEST_F(Notifications, OpenPrintsTheAddressAlone) {
  // One reply for each of the three runs below, in order: an address, a null address, and an
  // address again for --json.
  service.onSequence("POST", "/v1/notifications/a-1/open",
                     {FakeService::json(200, R"({"url": "https://plovrin.app/@robin"})"),
                      FakeService::json(200, R"({"url": null})"),
                      FakeService::json(200, R"({"url": "https://plovrin.app/@robin"})")});
  auto opened = run({"notifications", "open", "a-1"});
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_EQ(opened.out, "https://plovrin.app/@robin\n");
  // A null address is no failure: the exit code is 0 and stdout has nothing in it, not even an
  // empty line.
  auto none = run({"notifications", "open", "a-1"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "");
  auto json = run({"--json", "notifications", "open", "a-1"});
  EXPECT_EQ(jsonText(json.out),
            jsonText(R"({"message": "https://plovrin.app/@robin", "url": "https://plovrin.app/@robin"})"));
}

TEST_F(Notifications, ChecksThatNeedNoServiceComeFirst) {
  // The arguments are complete command lines here, since the cases span two commands. In the
  // "../session" case the first id is good, which shows that the later ids are checked as well
  // before anything is sent.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"notifications", "read"}, "give a notification id or --all"},
      {{"notifications", "read", "a-1", "--all"}, "give a notification id or --all"},
      {{"notifications", "unread"}, "requires at least 1 arg(s), only received 0"},
      {{"notifications", "open", "a-1", "b-2"}, "accepts 1 arg(s), received 2"},
      {{"notifications", "read", "a-1", "../session"}, "not a notification id: \"../session\""},
      {{"notifications", "list", "--cursor", "x"}, "unknown flag: --cursor"},
      {{"feed", "--page", "2"}, "unknown flag: --page"},
      {{"feed", "--limit", "0"}, "--limit is at least 1"},
  };
  for (const auto& c : cases) {
    // Signed out, so a usage message with code 2 proves that the arguments were looked at first.
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint) << c.message;
  }
  // These lines are well formed, so the missing sign-in is what ends them, with code 4. The first
  // list names its type because the loop deduces its element type from there; bare braces give it
  // nothing to deduce from.
  for (std::vector<std::string> args : {std::vector<std::string>{"notifications", "list"},
                                        {"notifications", "read", "--all"},
                                        {"notifications", "open", "a-1"},
                                        {"feed"}}) {
    EXPECT_EQ(signedOut(args).code, 4) << args[1];
  }
  // Covers both loops: neither the mistakes nor the signed-out commands sent a request.
  EXPECT_EQ(service.count(), 0u);
}

struct Feed : CommandTest {
  // Three pages: c1 leads to c2, and c2 is the last.
  void threePages() {
    service.on("GET", "/v1/feed", [](const RecordedRequest& request) {
      std::string cursor = request.queryValue("cursor");
      // The chain runs from no cursor to c1, then c2, then the end. The cursor also goes into the
      // id and the message, so an entry tells which page it came from.
      std::string next = cursor.empty() ? "c1" : cursor == "c1" ? "c2" : "";
      // The day is the cursor's length plus one: no cursor gives 2026-11-01, and c1 and c2, two
      // characters long, both give 2026-11-03. The first page's message ends in a bare line break,
      // which the table drops and JSON keeps.
      nlohmann::ordered_json entry = {
          {"id", "e-" + cursor},
          {"type", "rating"},
          {"occurredAt", "2026-11-0" + std::to_string(cursor.size() + 1) + "T09:00:00Z"},
          {"message", "You rated  Arrival\n" + cursor}};
      nlohmann::ordered_json body = {{"data", {entry}}};
      // The last page has no meta member at all, and --all must take that as the end.
      if (!next.empty()) body["meta"] = {{"nextCursor", next}};
      return FakeService::json(200, body.dump());
    });
  }
};

TEST_F(Feed, OnePageThenTheCursorToGoOnFrom) {
  threePages();
  auto result = run({"feed"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "DATE        ACTIVITY\n"
            "2026-11-01  You rated Arrival\n");
  EXPECT_EQ(result.err, "More: --cursor c1\n");

  // With --json the cursor moves into the result as nextCursor, so stderr has no hint. The score,
  // which the service did not send, appears as null.
  auto json = run({"--json", "feed"});
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"entries": [{"id": "e-", "type": "rating",
    "occurredAt": "2026-11-01T09:00:00Z", "message": "You rated  Arrival\n", "score": null}],
    "nextCursor": "c1"})"));
}

TEST_F(Feed, AllFollowsCursorsUntilThereIsNone) {
  threePages();
  auto result = run({"feed", "--all"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "DATE        ACTIVITY\n"
            "2026-11-01  You rated Arrival\n"
            "2026-11-03  You rated Arrival c1\n"
            "2026-11-03  You rated Arrival c2\n");
  EXPECT_EQ(result.err, "");
  // Has to be checked before the next run, which adds to the same log.
  EXPECT_EQ(service.count(), 3u);

  // The limit of two is reached across two pages, one entry from each, starting at the cursor
  // given.
  auto limited = run({"feed", "--limit", "2", "--cursor", "c1"});
  EXPECT_EQ(limited.out,
            "DATE        ACTIVITY\n"
            "2026-11-03  You rated Arrival c1\n"
            "2026-11-03  You rated Arrival c2\n");
  // Index 3 is the first request of the second run, since --all used 0 to 2.
  EXPECT_EQ(service.requests()[3].queryValue("cursor"), "c1");
}

TEST_F(Feed, AnEmptyFeed) {
  service.on("GET", "/v1/feed", FakeService::json(200, R"({"data": []})"));
  auto result = run({"feed"});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Nothing here.\n");
}

}  // namespace
}  // namespace plovrin
