// Notes: the timeline by cursor, replies, private notes, events, editing and deleting.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// GoogleTest builds a new fixture for each test, so every test gets its own sandbox, category and
// topic, and an empty timeline.
class Notes : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    category = createCategory(sandbox, {{"name", "Books"}})["id"];
    topic = addTopic(sandbox, category, {{"name", "Piranesi"}})["id"];
    notes = topicPath(category, topic, "/notes");
  }

  std::string addNote(const JSON& body) {
    Answer added = sandbox.post(notes, body);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string. The answer's text is printed to show why a note was refused.
    EXPECT_EQ(added.status, 201) << added.text;
    return added.body["data"]["id"];
  }

  TestSandbox sandbox;
  std::string category, topic, notes;
};

// Walks 25 notes in pages of 10, which must give 10, 10 and 5 and then no cursor. The total
// together with the first and last body would reveal a lost or repeated note at a page boundary.
TEST_F(Notes, TheTimelineIsReadNewestFirstByCursor) {
  for (int i = 1; i <= 25; ++i) {
    addNote({{"body", fmt::format("note {}", i)}});
    sandbox.advance(60);
  }
  std::vector<std::string> bodies;
  std::string cursor;
  int pages = 0;
  do {
    Answer page = sandbox.get(notes + "?per_page=10" + (cursor.empty() ? "" : "&cursor=" + cursor));
    ASSERT_EQ(page.status, 200) << page.text;
    ++pages;
    for (const auto& note : page.body["data"]) bodies.push_back(note["body"]);
    JSON next = page.body["meta"]["nextCursor"];
    // An empty string stands for no cursor, both for the first request and to end the loop. The
    // bound of 10 pages turns a cursor that never runs out into a failed test instead of a hang.
    cursor = next.is_null() ? "" : next.get<std::string>();
  } while (!cursor.empty() && pages < 10);
  EXPECT_EQ(pages, 3);
  ASSERT_EQ(bodies.size(), 25u);
  EXPECT_EQ(bodies.front(), "note 25");
  EXPECT_EQ(bodies.back(), "note 1");

  EXPECT_EQ(sandbox.get(notes).body["data"].size(), 20u);  // the default page size
  Answer bad = sandbox.get(notes + "?cursor=not-a-cursor");
  EXPECT_EQ(bad.status, 422);
  EXPECT_TRUE(bad.body["errors"].contains("cursor"));
}

TEST_F(Notes, RepliesComeOldestFirstUnderTheirNote) {
  std::string parent = addNote({{"body", "Is the House endless?"}});
  std::string first = addNote({{
                                   "body",
                                   "It is.",
                               },
                               {"parent_id", parent}});
  // This reply is private, but the caller wrote it, so it counts towards repliesCount and appears
  // in the list.
  std::string second =
      addNote({{"body", "Or at least very large."}, {"parent_id", parent}, {"visibility", "private"}});

  // Replies have a parent and so stay out of the top-level timeline: three notes were written and
  // one is expected.
  JSON top = sandbox.get(notes).body["data"];
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]["repliesCount"], 2);
  Answer replies = sandbox.get(notes + "/" + parent + "/replies");
  ASSERT_EQ(replies.body["data"].size(), 2u);
  EXPECT_EQ(replies.body["data"][0]["id"], first);
  EXPECT_EQ(replies.body["data"][1]["id"], second);
  EXPECT_EQ(replies.body["data"][1]["parentId"], parent);
  EXPECT_EQ(replies.body["data"][1]["visibility"], "private");

  // The first reply has a parent of its own, so answering it is refused. An unknown parent is
  // reported on the same field, not as a 404.
  Answer toReply = sandbox.post(notes, {{"body", "Deeper"}, {"parent_id", first}});
  EXPECT_TRUE(toReply.body["errors"].contains("parent_id")) << toReply.text;
  Answer toNothing = sandbox.post(notes, {{"body", "Hm"}, {"parent_id", "nothing"}});
  EXPECT_TRUE(toNothing.body["errors"].contains("parent_id"));
  EXPECT_EQ(sandbox.post(notes, {{"body", "   "}}).status, 422);
  EXPECT_EQ(sandbox.post(notes, {{"body", "x"}, {"visibility", "friends"}}).status, 422);
}

// The three entries are never posted as notes; the status, progress and rating requests leave them
// behind. They come back in reverse order of those requests, with the rating first and the status
// last.
TEST_F(Notes, StatusChangesAndRatingsAppearAsEntries) {
  ASSERT_EQ(sandbox.put(topicPath(category, topic, "/status"), {{"status", "in_progress"}}).status, 200);
  ASSERT_EQ(
      sandbox
          .put(topicPath(category, topic, "/progress"), {{"current", 120}, {"total", 412}, {"unit", "page"}})
          .status,
      200);
  ASSERT_EQ(
      sandbox.post(topicPath(category, topic, "/ratings"), {{"overall_score", 9}, {"notes", "Wonderful."}})
          .status,
      201);
  JSON entries = sandbox.get(notes).body["data"];
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["type"], "rating");
  EXPECT_EQ(entries[0]["score"], 9);
  EXPECT_EQ(entries[0]["notes"], "Wonderful.");
  EXPECT_EQ(entries[1]["type"], "event");
  EXPECT_EQ(entries[1]["kind"], "progress");
  EXPECT_EQ(entries[1]["event"], JSON({{"to", 120}, {"total", 412}, {"unit", "page"}}));
  EXPECT_EQ(entries[2]["kind"], "status");
  EXPECT_EQ(entries[2]["event"], JSON({{"from", nullptr}, {"to", "in_progress"}}));
  EXPECT_EQ(entries[2]["author"], JSON({{"name", "Sandbox User"}, {"username", "sandbox"}}));

  // A rating in the trash leaves the timeline with it.
  std::string rating = sandbox.get(topicPath(category, topic)).body["data"]["ratings"][0]["id"];
  // Deleting the rating leaves its row in notes untouched; the timeline query filters it out, so
  // two of the three entries remain.
  sandbox.del(topicPath(category, topic, "/ratings/" + rating));
  EXPECT_EQ(sandbox.get(notes).body["data"].size(), 2u);
  // Events are the service's own: they cannot be edited.
  std::string event = entries[1]["id"];
  // The event is visible to the caller, so the lookup succeeds and its kind causes the refusal:
  // 403, not 404.
  EXPECT_EQ(sandbox.put(notes + "/" + event, {{"body", "x"}}).status, 403);
}

TEST_F(Notes, EditingChangesOnlyWhatIsSentAndDeletingKeepsRepliesReadable) {
  std::string note = addNote({{"body", "First thoughts"}, {"spoiler", true}});
  // Sends only a false spoiler, which must be told apart from a spoiler left out: the flag changes
  // while the body stays.
  Answer edited = sandbox.put(notes + "/" + note, {{"spoiler", false}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["data"]["body"], "First thoughts");
  EXPECT_EQ(edited.body["data"]["spoiler"], false);
  EXPECT_NE(edited.body["data"]["editedAt"], nullptr);
  // The body is optional in an edit, but an empty one that is sent is still refused.
  EXPECT_EQ(sandbox.put(notes + "/" + note, {{"body", ""}}).status, 422);

  // The reply has to exist before the note is deleted. Without it the note's row would be removed
  // at once and there would be no placeholder to check.
  std::string reply = addNote({{"body", "Agreed"}, {"parent_id", note}});
  Answer deleted = sandbox.del(notes + "/" + note);
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item"), "");  // notes are deleted for good
  JSON top = sandbox.get(notes).body["data"];
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]["deleted"], true);
  EXPECT_EQ(top[0]["body"], nullptr);
  EXPECT_EQ(sandbox.get(notes + "/" + note + "/replies").body["data"][0]["id"], reply);

  // With its last reply gone, the deleted note goes too.
  EXPECT_EQ(sandbox.del(notes + "/" + reply).status, 200);
  EXPECT_EQ(sandbox.get(notes).body["data"].size(), 0u);
  // Unlike the placeholder, a reply's row is really removed, so a second attempt finds nothing.
  EXPECT_EQ(sandbox.del(notes + "/" + reply).status, 404);
}

// Compares two members' views of one topic. Nothing here creates the club or its notes, so the
// test depends on the content this sandbox starts with.
TEST(NotesInSpaces, PrivateNotesAreTheirAuthorsAlone) {
  TestSandbox sandbox({}, true);
  sandbox.signIn("robin");
  std::string club = idNamed(sandbox.get("/v1/spaces").body["data"], "Film Club");
  std::string picks = idNamed(sandbox.get("/v1/spaces/" + club + "/categories").body["data"], "Club Picks");
  std::string days = idNamed(sandbox.get("/v1/categories/" + picks + "/topics").body["data"], "Perfect Days");
  std::string notes = topicPath(picks, days, "/notes");

  // Reads the timeline as whoever is signed in at the time of the call, so the same lambda gives
  // each member's view. Events and ratings are skipped because only written notes are compared.
  auto written = [&] {
    std::vector<std::string> bodies;
    JSON entries = sandbox.get(notes).body["data"];
    for (const auto& entry : entries) {
      if (entry["kind"] == "note") bodies.push_back(entry["body"]);
    }
    return bodies;
  };
  EXPECT_EQ(written(), (std::vector<std::string>{"The cassette tapes! I want every one of them."}));
  sandbox.signIn("sandbox");
  // The extra note was missing from robin's view of the same topic, so it must be a private note
  // of this user. It comes first because the timeline runs newest first.
  EXPECT_EQ(written(), (std::vector<std::string>{"Watch it again on a quiet Sunday.",
                                                 "The cassette tapes! I want every one of them."}));
  // Another member's note is not the caller's to change.
  std::string robins;
  JSON entries = sandbox.get(notes).body["data"];
  for (const auto& entry : entries) {
    if (entry["author"]["username"] == "robin" && entry["kind"] == "note") robins = entry["id"];
  }
  // Robin's note is visible to this user, so the request gets past the lookup and fails on
  // authorship, with 403.
  EXPECT_EQ(sandbox.put(notes + "/" + robins, {{"body", "Mine now"}}).status, 403);
}

}  // namespace
}  // namespace plovrin::sandbox
