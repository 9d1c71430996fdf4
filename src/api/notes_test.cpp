// The note endpoints against a scripted service: cursor pages, what a note change sends, and
// the JSON of a note with its raw event.
#include "api/notes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/client_testing.h"
#include "support/json_text.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Gives each test its own scripted service and a client holding one token. The service must stay
// declared before the client, which is built from it: members are initialised in order of
// declaration and destroyed in reverse, so the service outlives its client.
class NotesTest : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

TEST_F(NotesTest, PagesFollowTheCursorAndSendOnlyWhatIsGiven) {
  // The topic id "t/1" has to arrive as t%2F1; an unescaped slash would make it two segments and
  // another path.
  service.on(
      "GET", "/v1/categories/films/topics/t%2F1/notes",
      FakeService::json(200, R"({"data": [{"type": "note", "id": "n2"}, {"type": "rating", "id": "n1"}],
               "meta": {"nextCursor": "c2"}})"));
  service.on(
      "GET", "/v1/categories/films/topics/t%2F1/notes/n%201/replies",
      FakeService::json(200, R"({"data": [{"type": "note", "id": "n3"}], "meta": {"nextCursor": null}})"));

  auto first = Notes(*client, kCtx, "films", "t/1", 0, "");
  ASSERT_TRUE(first) << first.error().message();
  // Size 0 and an empty cursor are each left out, which leaves no query at all.
  EXPECT_EQ(service.last().rawQuery, "");
  ASSERT_EQ(first->Items.size(), 2u);
  EXPECT_EQ(first->Items[0].ID, "n2");
  EXPECT_EQ(first->Next, "c2");

  auto next = Notes(*client, kCtx, "films", "t/1", 20, "c2");
  ASSERT_TRUE(next) << next.error().message();
  // Query keys go out in ascending order, so cursor precedes per_page although size is the earlier
  // argument.
  EXPECT_EQ(service.last().rawQuery, "cursor=c2&per_page=20");

  auto replies = Replies(*client, kCtx, "films", "t/1", "n 1", 5, "");
  ASSERT_TRUE(replies) << replies.error().message();
  EXPECT_EQ(service.last().rawQuery, "per_page=5");
  ASSERT_EQ(replies->Items.size(), 1u);
  // A null nextCursor reads as an empty string. A loop over pages has to stop there, because an
  // empty cursor asks for the first page again.
  EXPECT_EQ(replies->Next, "");
}

TEST_F(NotesTest, ChangesSendOnlyTheGivenKeys) {
  // Members a case doesn't name stay without a value, and their keys must be missing from the body
  // sent.
  struct Case {
    const char* name;
    NoteInput input;
    const char* body;
  } cases[] = {
      {"spoiler taken off alone", {.Spoiler = false}, R"({"spoiler":false})"},
      {"a private reply",
       {.Body = "Agreed, @kim.", .Visibility = "private", .ParentID = "n1"},
       R"({"body":"Agreed, @kim.","visibility":"private","parent_id":"n1"})"},
      {"an empty text is still given", {.Body = "", .Spoiler = true}, R"({"body":"","spoiler":true})"},
  };
  // The replies are the same for every case, so only the request body varies between rounds.
  service.on(
      "POST", "/v1/categories/films/topics/t1/notes",
      FakeService::json(201, R"({"message": "Noted.", "data": {"type": "note", "id": "n9", "body": "Hi"}})"));
  service.on("PUT", "/v1/categories/films/topics/t1/notes/n%2F9",
             FakeService::json(200, R"({"message": "Changed.", "data": {"type": "note", "id": "n9"}})",
                               {{"Plovrin-Trash-Item", "trash-8"}}));
  // Each input goes through both AddNote and EditNote, since the two must follow the same rule
  // about which keys are sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto added = AddNote(*client, kCtx, "films", "t1", c.input);
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(jsonText(service.last().body), jsonText(c.body));
    // The record comes from inside "data", while the message beside it ends up in the Outcome.
    EXPECT_EQ(added->Value.ID, "n9");
    EXPECT_EQ(added->Outcome.Message, "Noted.");

    auto edited = EditNote(*client, kCtx, "films", "t1", "n/9", c.input);
    ASSERT_TRUE(edited) << edited.error().message();
    EXPECT_EQ(jsonText(service.last().body), jsonText(c.body));
    // The trash item is taken from the Plovrin-Trash-Item header, not from the JSON body.
    EXPECT_EQ(edited->Outcome.TrashItem, "trash-8");
  }
}

TEST_F(NotesTest, DeleteCarriesTheTrashItem) {
  service.on("DELETE", "/v1/categories/films/topics/t1/notes/n1",
             FakeService::json(200, R"({"message": "Deleted."})", {{"Plovrin-Trash-Item", "trash-9"}}));
  // Deletion returns the Outcome itself, with no record beside it.
  auto deleted = DeleteNote(*client, kCtx, "films", "t1", "n1");
  ASSERT_TRUE(deleted) << deleted.error().message();
  EXPECT_EQ(deleted->Message, "Deleted.");
  EXPECT_EQ(deleted->TrashItem, "trash-9");
}

TEST(NoteRecord, LeavesOutWhatIsEmptyAndKeepsTheEventAsSent) {
  // The count arrives as the text "0" and is read as the number 0, which then counts as empty and
  // is not printed, like the false flags and the null score.
  auto note = fromJSON<Note>(parsed(R"({"type": "event", "id": "n1", "kind": "progress", "deleted": false,
    "spoiler": false, "event": {"to": 12, "unit": "page", "nested": {"b": [1, 2.5]}}, "score": null,
    "occurredAt": "2024-05-01T10:00:00Z", "author": {"name": "Mara", "username": "mara"},
     "repliesCount": "0"})"));
  ASSERT_TRUE(note) << note.error().message();
  // The event keeps its members in the order sent, "to", "unit", "nested", which sorting by name
  // would change.
  EXPECT_EQ(
      compact(plovrin::toJSON(*note)),
      R"({"type":"event","id":"n1","kind":"progress","event":{"to":12,"unit":"page","nested":{"b":[1,2.5]}},)"
      R"("occurredAt":"2024-05-01T10:00:00Z","author":{"name":"Mara","username":"mara"}})");
  ASSERT_FALSE(note->Event.absent());
  EXPECT_EQ(note->Event.value()["to"], 12);

  // Here the optional members have values, sent in another order than they are printed. The score
  // "8.5" is text on the way in and a number on the way out, and a null event is left out like a
  // missing one.
  auto rating = fromJSON<Note>(parsed(R"({"type": "rating", "id": "n2", "body": "Great.", "spoiler": true,
    "deleted": true, "score": "8.5", "notes": "again", "experiencedAt": "2024-05-01", "parentId": "n1",
    "visibility": "private", "editedAt": "2024-05-02", "event": null, "occurredAt": "2024-05-01",
     "repliesCount": 2})"));
  ASSERT_TRUE(rating) << rating.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*rating)),
            R"({"type":"rating","id":"n2","parentId":"n1","deleted":true,"body":"Great.","spoiler":true,)"
            R"("visibility":"private","score":8.5,"notes":"again","experiencedAt":"2024-05-01",)"
            R"("occurredAt":"2024-05-01","editedAt":"2024-05-02","author":null,"repliesCount":2})");
}

}  // namespace
}  // namespace plovrin::api
