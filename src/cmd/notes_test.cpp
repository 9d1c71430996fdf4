// The notes group: the timeline table, cursor paging, and writing, changing and deleting notes.
#include <gtest/gtest.h>

#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::kTopicPath;
using testing::LibraryCommandTest;

// Runs the notes commands against a fake service and compares the exit code, both output streams
// and the requests that arrived. A test registers its replies on `service`, then calls `run` with
// the words of a command line, then looks at what was printed and recorded. The request log builds
// up over the runs within a test, so the checks on it depend on the order of those runs. The usage
// test runs signed out instead, to show that bad arguments are found before the sign-in check and
// send nothing.
const std::string kNotesPath = kTopicPath + "/notes";

class NotesCommand : public LibraryCommandTest {};

TEST_F(NotesCommand, ListShowsEachKindOfEntryOnOneLine) {
  // The entries cover one display rule or two apiece. n2 is both a reply and private, and is shown
  // as a reply; its empty username falls back to the name. n3 and n4 carry bodies that must stay
  // hidden, one as a spoiler and one as deleted. n9 and n10 have event data in no known shape,
  // which is printed as JSON rather than dropped.
  service.on("GET", kNotesPath, FakeService::json(200, R"({"data": [
      {"type": "note", "id": "n1", "kind": "note", "body": "Loved   it.\n\n  Truly",
       "occurredAt": "2026-12-01T10:00:00Z",
       "author": {"name": "Mara", "username": "mara"}},
      {"type": "note", "id": "n2", "kind": "note", "parentId": "n1", "visibility": "private", "body": "Same",
       "occurredAt": "2026-12-01T11:00:00Z", "author": {"name": "Jo Doe", "username": ""}},
      {"type": "note", "id": "n3", "kind": "note", "visibility": "private", "spoiler": true,
       "body": "They part",
       "occurredAt": "2026-11-30"},
      {"type": "note", "id": "n4", "kind": "note", "deleted": true, "body": "gone", "occurredAt": "2026-11"},
      {"type": "rating", "id": "n5", "kind": "rated", "score": 8, "occurredAt": "2026-11-29T08:00:00Z"},
      {"type": "rating", "id": "n6", "kind": "rated", "score": 7.5, "notes": " Better  the second\ntime",
       "occurredAt": "2026-11-28T08:00:00Z"},
      {"type": "event", "id": "n7", "kind": "status_changed", "event": {"from": "planned",
       "to": "in_progress"},
       "occurredAt": "2026-11-27T08:00:00Z"},
      {"type": "event", "id": "n8", "kind": "progress", "event": {"to": 120, "total": 412, "unit": "page"},
       "occurredAt": "2026-11-26T08:00:00Z"},
      {"type": "event", "id": "n9", "kind": "moved", "event": "elsewhere",
       "occurredAt": "2026-11-25T08:00:00Z"},
      {"type": "event", "id": "n10", "kind": "odd_event", "event": {"to": null},
       "occurredAt": "2026-11-24T08:00:00Z"}
    ], "meta": {"nextCursor": null}})"));

  // Without --limit or --all one page is fetched. The null nextCursor marks it as the last, which
  // is why stderr must stay empty at the end.
  auto result = run({"notes", "list", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "ID   DATE        BY      KIND            NOTE\n"
            "n1   2026-12-01  @mara   note            Loved it. Truly\n"
            "n2   2026-12-01  Jo Doe  reply           Same\n"
            "n3   2026-11-30  -       private note    (spoiler)\n"
            "n4   2026-11     -       note            (deleted)\n"
            "n5   2026-11-29  -       rating          8\n"
            "n6   2026-11-28  -       rating          7.5: Better the second time\n"
            "n7   2026-11-27  -       status_changed  \u2192 in progress\n"
            "n8   2026-11-26  -       progress        \u2192 120/412 page\n"
            "n9   2026-11-25  -       moved           \"elsewhere\"\n"
            "n10  2026-11-24  -       odd_event       {\"to\":null}\n");
  EXPECT_EQ(result.err, "");
}

// Pages of three entries at most, by cursor: "" → c2 → c3 → end.
FakeService::Handler notePages() {
  // A page holds two entries, numbered 1 and 2 behind a letter for the page: a1 and a2 without a
  // cursor, b1 and b2 for c2, c1 and c2 for c3. So "c2" is both a cursor and the id of the last
  // entry.
  return [](const RecordedRequest& request) {
    const std::string cursor = request.queryValue("cursor");
    const std::string next = cursor.empty() ? "c2" : cursor == "c2" ? "c3" : "";
    const std::string prefix = cursor.empty() ? "a" : cursor == "c2" ? "b" : "c";
    std::string items;
    for (int i = 1; i <= 2; ++i) {
      if (!items.empty()) items += ",";
      items += R"({"type": "note", "id": ")" + prefix + std::to_string(i) +
               R"(", "kind": "note", "body": "x", "occurredAt": "2026-12-01"})";
    }
    // The last page leaves nextCursor out, where the list test above sends it as null; both must
    // end the paging.
    std::string meta = next.empty() ? "{}" : R"({"nextCursor": ")" + next + R"("})";
    return FakeService::json(200, R"({"data": [)" + items + R"(], "meta": )" + meta + "}");
  };
}

TEST_F(NotesCommand, ListAndRepliesFollowTheCursor) {
  service.on("GET", kNotesPath, notePages());
  service.on("GET", kNotesPath + "/n1/replies", notePages());

  // Three entries need two pages: a1 and a2 from the first, b1 from the second, with b2 cut off.
  // More entries remain, yet -q keeps the "More" hint off stderr.
  auto limited = run({"notes", "list", testing::kCategoryID, testing::kTopicID, "--limit", "3", "-q"});
  EXPECT_EQ(limited.code, 0) << limited.err;
  EXPECT_EQ(limited.out, "a1\na2\nb1\n");
  EXPECT_EQ(limited.err, "");
  auto asked = service.requests("GET", kNotesPath);
  // An assertion, because the next lines index into the list. Two requests also mean that the
  // third page was not fetched once the limit was met.
  ASSERT_EQ(asked.size(), 2u);
  // The whole query is compared, so the first request must carry the limit as per_page and no
  // cursor parameter at all.
  EXPECT_EQ(asked[0].rawQuery, "per_page=3");
  EXPECT_EQ(asked[1].queryValue("cursor"), "c2");

  // With no paging flags one page is printed and the cursor to go on from is put on stderr, away
  // from the table. The empty query below shows that no page size is sent either.
  auto first = run({"notes", "list", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(first.err, "More: --cursor c2\n");
  EXPECT_EQ(service.last().rawQuery, "");

  // Starting at c2, --all reads the second and third pages. The two spaces after "c2" match the
  // padding of the ID column, so this finds the last entry's row.
  auto rest = run({"notes", "list", testing::kCategoryID, testing::kTopicID, "--cursor", "c2", "--all"});
  EXPECT_NE(rest.out.find("c2  "), std::string::npos) << rest.out;
  EXPECT_EQ(rest.err, "");

  service.clearRequests();
  auto replies = run({"notes", "replies", testing::kCategoryID, testing::kTopicID, "n1", "--all", "--json"});
  EXPECT_EQ(replies.code, 0) << replies.err;
  auto printed = nlohmann::json::parse(replies.out);
  // Three pages of two entries make six, joined into one JSON array; index 5 is the last entry of
  // the last page.
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[5]["id"], "c2");
  EXPECT_EQ(replies.err, "");
  EXPECT_EQ(service.count("GET", kNotesPath + "/n1/replies"), 3u);
}

TEST_F(NotesCommand, AddAndEditSendOnlyWhatIsGiven) {
  // This reply has no message, so "Note saved." has to come from the command itself. Its id is
  // what -q prints in place of that sentence.
  service.on("POST", kNotesPath, FakeService::json(201, R"({"data": {"id": "n-new", "type": "note"}})"));
  service.on("PUT", kNotesPath + "/n1",
             FakeService::json(200, R"({"message": "Note updated.", "data": {"id": "n1"}})"));
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string body;
    std::string out;
  };
  // The expected bodies hold just the members the flags ask for. --public is sent as "topic", and
  // --no-spoiler as an explicit false, while leaving both spoiler flags out sends no spoiler
  // member. With "-" the text comes from stdin: its final "\r\n" is dropped and the blank line
  // inside is kept. Separate words are joined by single spaces.
  const std::vector<Case> cases = {
      {{"add", "The", "ending", "stayed", "--public"},
       "",
       R"({"body": "The ending stayed", "visibility": "topic"})",
       "Note saved.\n"},
      {{"add", "They part", "--private", "--spoiler", "-q"},
       "",
       R"({"body": "They part", "visibility": "private", "spoiler": true})",
       "n-new\n"},
      {{"add", "-", "--reply-to", "n1"},
       "# Thoughts\n\nLong.\r\n",
       R"({"body": "# Thoughts\n\nLong.", "parent_id": "n1"})",
       "Note saved.\n"},
      {{"edit", "n1", "--no-spoiler"}, "", R"({"spoiler": false})", "Note updated.\n"},
      {{"edit", "n1", "New", "words", "--public"},
       "",
       R"({"body": "New words", "visibility": "topic"})",
       "Note updated.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The cases leave out the category and topic, which belong between the subcommand and its own
    // arguments; args[0] goes in front of them and the rest behind.
    std::vector<std::string> args = {"notes", c.args[0], testing::kCategoryID, testing::kTopicID};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // The body is compared as a whole, so a member sent without being asked for fails the case
    // too.
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(NotesCommand, UsageMistakesComeBeforeTheSignInCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;
  };
  // The empty-note cases cover both sources of text: blank words on the command line and blank
  // lines on stdin. Neither may reach the service as a note.
  const std::vector<Case> cases = {
      {{"add", "x", "--private", "--public"}, "", "give --private or --public, not both"},
      {{"add", " ", " "}, "", "the note is empty"},
      {{"add", "-"}, " \n\n", "the note is empty"},
      {{"edit", "n1"}, "", "give a new text, or --private, --public, --spoiler or --no-spoiler"},
      {{"edit", "n1", "--spoiler", "--no-spoiler"}, "", "give --spoiler or --no-spoiler, not both"},
      {{"delete", "n1"}, "", "deleting a note cannot be undone; add --yes to go ahead"},
      {{"list", "--limit", "0"}, "", "--limit is at least 1"},
      // A note id goes into the request's path: what cannot be one must not turn
      // "notes/.." into the topic itself.
      {{"delete", "..", "--yes"}, "", "not a note id: \"..\""},
      {{"edit", ".", "new text"}, "", "not a note id: \".\""},
      {{"replies", "n1/../.."}, "", "not a note id: \"n1/../..\""},
      {{"delete", "", "--yes"}, "", "not a note id: \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A name and a title stand here instead of ids. The zero count after the loop shows that no
    // lookup was made for them before the mistake was reported.
    std::vector<std::string> args = {"notes", c.args[0], "films", "Past Lives"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    // Signed out on purpose: exit code 2 with the usage message can appear only if the arguments
    // are checked before the sign-in.
    auto result = runWith({.args = args, .stdinText = c.stdinText, .signedIn = false});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(NotesCommand, AStdinTextOverTheLimitIsRefusedAndNothingIsSent) {
  // One byte over the limit, 20971521 in all, is the smallest input that must be refused. It ends
  // with code 1, not the 2 of a usage mistake, and the text must not be cut short and sent.
  auto result = run({"notes", "add", testing::kCategoryID, testing::kTopicID, "-"},
                    std::string(20 * 1024 * 1024 + 1, 'x'));
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: read stdin: the input is larger than 20 MiB; nothing was sent\n");
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(NotesCommand, DeleteWithYes) {
  // A 204 reply has no body, so the sentence printed below cannot have come from the service.
  service.on("DELETE", kNotesPath + "/n1", FakeService::empty(204));
  auto result = run({"notes", "delete", testing::kCategoryID, testing::kTopicID, "n1", "--yes"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Note deleted.\n");
  EXPECT_EQ(service.count("DELETE", kNotesPath + "/n1"), 1u);
}

}  // namespace
}  // namespace plovrin
