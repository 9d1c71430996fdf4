// A topic's notes: a timeline of written notes, replies, status and progress events and
// ratings, read by cursor (notes newest first, replies oldest first); writing, changing and
// deleting notes for good.
#include "sandbox/library/notes.h"

#include <fmt/format.h>

#include "sandbox/library/access.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/paging.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A body of exactly 10000 passes. The limit applies to the text as sent, with surrounding spaces
// counted.
constexpr size_t kBodyLimit = 10000;

// Entries the caller may see: every entry visible to the topic, and the caller's own private
// ones; a rating's entry goes while the rating is in the trash.
constexpr const char* kNoteSelect =
    "SELECT n.*, u.name AS author_name, u.username AS author_username, p.pid AS parent_pid, "
    "r.score AS rating_score, r.notes AS rating_notes, r.experienced_at AS rating_date, "
    "(SELECT COUNT(*) FROM notes c WHERE c.parent_id = n.id AND (c.visibility = 'topic' OR c.user_id = ?1)) "
    "AS replies_count "
    "FROM notes n JOIN users u ON u.id = n.user_id LEFT JOIN notes p ON p.id = n.parent_id "
    "LEFT JOIN ratings r ON r.id = n.rating_id "
    "WHERE n.topic_id = ?2 AND (n.visibility = 'topic' OR n.user_id = ?1) "
    "AND (n.rating_id IS NULL OR r.deleted_at IS NULL) ";

// Expects a row from kNoteSelect, since it reads the joined author, parent and rating columns. A
// deleted note keeps its place, author and reply count but shows no body and no spoiler mark.
// Kinds other than "note" and "rating" share the type "event", with the exact kind beside it.
JSON noteJSON(const Row& row) {
  std::string kind = row.text("kind");
  bool deleted = row.integer("deleted") != 0;
  JSON event = nullptr;
  // Parsing without exceptions gives a discarded value for broken text; it becomes null here, so
  // one bad row cannot fail the whole page.
  if (auto text = row.optText("event")) event = JSON::parse(*text, nullptr, false);
  if (event.is_discarded()) event = nullptr;
  JSON json{{"type", kind == "rating" ? "rating"
                     : kind == "note" ? "note"
                                      : "event"},
            {"id", row.text("pid")},
            {"kind", kind},
            {"parentId", optionalText(row.optText("parent_pid"))},
            {"deleted", deleted},
            {"body", deleted ? JSON(nullptr) : optionalText(row.optText("body"))},
            {"spoiler", !deleted && row.integer("spoiler") != 0},
            {"visibility", row.text("visibility")},
            {"event", std::move(event)},
            {"score", nullptr},
            {"notes", nullptr},
            {"experiencedAt", nullptr},
            {"occurredAt", isoTime(row.integer("created_at"))},
            {"editedAt", row.isNull("edited_at") ? JSON(nullptr) : JSON(isoTime(row.integer("edited_at")))},
            {"author", JSON{{"name", row.text("author_name")}, {"username", row.text("author_username")}}},
            {"repliesCount", row.integer("replies_count")}};
  if (kind == "rating") {
    json["score"] = scoreJSON(row.real("rating_score"));
    json["notes"] = optionalText(row.optText("rating_notes"));
    json["experiencedAt"] = optionalText(row.optText("rating_date"));
  }
  return json;
}

struct NoteTarget {
  CategoryRow category;
  TopicRow topic;
};

// Every handler starts here. The category is resolved first because the topic is looked up within
// it, and a failure of either ends the request before any note is read.
Result<NoteTarget> noteTarget(const Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, call.param("topic")));
  return NoteTarget{std::move(category), std::move(topic)};
}

// Goes through kNoteSelect, so someone else's private note looks the same as one that does not
// exist. Deleted notes are still found; callers that must not use them check for that themselves.
Result<std::optional<Row>> visibleNote(const Call& call, int64_t topicID, const std::string& pid) {
  return call.db.one(std::string(kNoteSelect) + "AND n.pid = ?3", {call.me().id, topicID, pid});
}

// The order decides the answer: a note that is unknown, hidden or already deleted is not found,
// and only a visible status, progress or rating entry is refused as forbidden. Who may act on the
// note is left to the caller.
Result<Row> noteToChange(const Call& call, const NoteTarget& target) {
  PLOVRIN_TRY(auto note, visibleNote(call, target.topic.id, call.param("note")));
  if (!note || note->integer("deleted") != 0) {
    return notFound(fmt::format("There is no note {} on {}.", call.param("note"), target.topic.name));
  }
  if (note->text("kind") != "note") return forbidden("Only written notes can be changed or deleted.");
  return *note;
}

// The params must already fill ?1, ?2 and any number used in the condition. The cursor's bare ?
// takes the next free number in SQLite, ?3 for notes and ?4 for replies, which is why its value is
// appended last.
Result<Reply> timeline(const Call& call, const std::string& where, std::vector<Param> params,
                       bool newestFirst) {
  PLOVRIN_TRY(auto page, cursorRequest(call));
  std::string sql = std::string(kNoteSelect) + where;
  if (page.after) {
    // The comparison has to match the sort direction below. Paging by id instead of by offset
    // means that notes added meanwhile neither repeat nor shift the entries still to be read.
    sql += newestFirst ? " AND n.id < ?" : " AND n.id > ?";
    params.emplace_back(*page.after);
  }
  sql += newestFirst ? " ORDER BY n.id DESC" : " ORDER BY n.id ASC";
  // One row more than the page shows whether anything follows. With 10 per page and 25 notes, the
  // first two queries return 11 rows and the third returns 5, so the third page has no next
  // cursor. The extra row is dropped before the cursor is taken from the last row shown.
  sql += fmt::format(" LIMIT {}", page.perPage + 1);
  PLOVRIN_TRY(auto rows, call.db.query(sql, params));
  bool more = rows.size() > static_cast<size_t>(page.perPage);
  if (more) rows.pop_back();
  JSON data = JSON::array();
  for (const auto& row : rows) data.push_back(noteJSON(row));
  JSON next = more ? JSON(encodeCursor(rows.back().integer("id"))) : JSON(nullptr);
  return jsonReply(
      JSON{{"data", std::move(data)}, {"meta", JSON{{"per_page", page.perPage}, {"nextCursor", next}}}});
}

Result<Reply> listNotes(Call& call) {
  PLOVRIN_TRY(auto target, noteTarget(call));
  return timeline(call, "AND n.parent_id IS NULL", {call.me().id, target.topic.id}, true);
}

Result<Reply> listReplies(Call& call) {
  PLOVRIN_TRY(auto target, noteTarget(call));
  // A parent marked deleted is accepted here, which keeps its replies readable.
  PLOVRIN_TRY(auto parent, visibleNote(call, target.topic.id, call.param("note")));
  if (!parent)
    return notFound(fmt::format("There is no note {} on {}.", call.param("note"), target.topic.name));
  return timeline(call, "AND n.parent_id = ?3", {call.me().id, target.topic.id, parent->integer("id")},
                  false);
}

struct NoteInput {
  std::optional<std::string> body;
  std::optional<std::string> visibility;
  std::optional<bool> spoiler;
};

// With bodyRequired an absent body is a problem; without it, absent means unchanged, but a body
// that was sent still may not be blank. Trimming only serves the test for emptiness, and the text
// is kept as written.
NoteInput readNote(Fields& fields, Problems& problems, bool bodyRequired) {
  NoteInput input;
  if (bodyRequired || fields.has("body")) {
    input.body = fields.text("body");
    if (!input.body || trimmed(*input.body).empty()) {
      if (!problems.has("body")) problems.add("body", "The note is empty.");
    } else if (input.body->size() > kBodyLimit) {
      problems.add("body", fmt::format("A note may be at most {} characters.", kBodyLimit));
    }
  }
  if (fields.given("visibility")) {
    input.visibility = fields.text("visibility");
    if (input.visibility && !isOneOf(*input.visibility, kNoteVisibilities)) {
      problems.add("visibility", fmt::format("The visibility must be {}.", listed(kNoteVisibilities)));
    }
  }
  if (fields.given("spoiler")) input.spoiler = fields.flag("spoiler");
  return input;
}

// Reads the note back through kNoteSelect so that the answer has the same shape as a timeline
// entry. The writer is the author, so even a note just made private is found; a missing row is
// therefore an internal error, not a 404.
Result<Reply> noteReply(const Call& call, int64_t topicID, int64_t noteID, int status) {
  PLOVRIN_TRY(auto row,
              call.db.one(std::string(kNoteSelect) + "AND n.id = ?3", {call.me().id, topicID, noteID}));
  if (!row) return errorf("note {} is gone", noteID);
  return jsonReply(JSON{{"message", "Note saved."}, {"data", noteJSON(*row)}}, status);
}

// Problems with the text and with the parent are gathered together and checked once before the
// insert, so a refused note writes nothing.
Result<Reply> addNote(Call& call) {
  PLOVRIN_TRY(auto target, noteTarget(call));
  Problems problems;
  Fields fields(call.body, problems);
  NoteInput input = readNote(fields, problems, true);
  std::optional<int64_t> parentID;
  if (auto parentPid = fields.text("parent_id"); parentPid && !parentPid->empty()) {
    PLOVRIN_TRY(auto parent, visibleNote(call, target.topic.id, *parentPid));
    if (!parent || parent->integer("deleted") != 0 || parent->text("kind") != "note") {
      problems.add("parent_id", fmt::format("There is no note {} on this topic to reply to.", *parentPid));
    } else if (!parent->isNull("parent_id")) {
      problems.add("parent_id", "Replies go to a note, not to another reply.");
    } else {
      parentID = parent->integer("id");
    }
  }
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto pid, newBareID(call.db, "notes"));
  PLOVRIN_TRY(auto id,
              call.db.insert("INSERT INTO notes (pid, topic_id, user_id, parent_id, kind, body, spoiler, "
                             "visibility, created_at) "
                             "VALUES (?, ?, ?, ?, 'note', ?, ?, ?, ?)",
                             {pid, target.topic.id, call.me().id, parentID, input.body,
                              input.spoiler.value_or(false), input.visibility.value_or("topic"), call.now}));
  return noteReply(call, target.topic.id, id, 201);
}

Result<Reply> editNote(Call& call) {
  PLOVRIN_TRY(auto target, noteTarget(call));
  PLOVRIN_TRY(auto note, noteToChange(call, target));
  // Checked before the body is read, so anyone but the author gets a refusal and not a list of
  // field errors. Managing the category gives no right to edit, only to delete.
  if (note.integer("user_id") != call.me().id) return forbidden("Only its author can change this note.");
  Problems problems;
  Fields fields(call.body, problems);
  NoteInput input = readNote(fields, problems, false);
  PLOVRIN_CHECK(problems.status());
  int64_t id = note.integer("id");
  // A null parameter makes COALESCE keep the stored column, while a spoiler of false is a real
  // value and does overwrite. The edit time is set even if no field was sent.
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE notes SET body = COALESCE(?, body), visibility = COALESCE(?, visibility), "
      "spoiler = COALESCE(?, spoiler), edited_at = ? WHERE id = ?",
      {input.body, input.visibility, input.spoiler ? Param(*input.spoiler) : Param(nullptr), call.now, id}));
  return noteReply(call, target.topic.id, id, 200);
}

Result<Reply> deleteNote(Call& call) {
  PLOVRIN_TRY(auto target, noteTarget(call));
  PLOVRIN_TRY(auto note, noteToChange(call, target));
  if (note.integer("user_id") != call.me().id) {
    // The one who keeps the category may take notes off it, too.
    PLOVRIN_CHECK(mayManage(call, target.category));
  }
  int64_t id = note.integer("id");
  // Counts all replies, including private ones the caller cannot see, so another member's hidden
  // reply also keeps the note as a marked placeholder. COUNT always yields a row, hence no check
  // for an empty result.
  PLOVRIN_TRY(auto replies, call.db.one("SELECT COUNT(*) AS n FROM notes WHERE parent_id = ?", {id}));
  if (replies->integer("n") > 0) {
    // The replies stay readable under a note that is marked deleted.
    PLOVRIN_CHECK(call.db.exec("UPDATE notes SET deleted = 1, body = NULL, spoiler = 0 WHERE id = ?", {id}));
  } else {
    PLOVRIN_CHECK(call.db.exec("DELETE FROM notes WHERE id = ?", {id}));
    // Runs after the reply is gone, so the count of what remains is right. The condition on
    // deleted spares a live parent that merely has no replies left. The same id is passed twice,
    // once for each placeholder.
    if (auto parent = note.optInteger("parent_id")) {
      // A deleted note that has lost its last reply has nothing left to show.
      PLOVRIN_CHECK(
          call.db.exec("DELETE FROM notes WHERE id = ? AND deleted = 1 AND NOT EXISTS (SELECT 1 FROM notes "
                       "WHERE parent_id = ?)",
                       {*parent, *parent}));
    }
  }
  return jsonReply(JSON{{"message", "Note deleted."}});
}

// Entries are always visible to the whole topic and are credited to the caller whose action caused
// them. They carry no body; what they show comes from the event text or from the linked rating.
Result<int64_t> insertEntry(const Call& call, int64_t topicID, const std::string& kind,
                            const std::optional<std::string>& event, std::optional<int64_t> ratingID) {
  PLOVRIN_TRY(auto pid, newBareID(call.db, "notes"));
  return call.db.insert(
      "INSERT INTO notes (pid, topic_id, user_id, kind, visibility, event, rating_id, created_at) "
      "VALUES (?, ?, ?, ?, 'topic', ?, ?, ?)",
      {pid, topicID, call.me().id, kind, event, ratingID, call.now});
}

}  // namespace

Status recordEvent(const Call& call, int64_t topicID, const std::string& kind, const JSON& event) {
  // Replacing invalid UTF-8 matters because dump would otherwise throw on it. The text is compact
  // JSON, which noteJSON parses again when the entry is read.
  PLOVRIN_CHECK(insertEntry(call, topicID, kind, event.dump(-1, ' ', false, JSON::error_handler_t::replace),
                            std::nullopt));
  return ok();
}

// Stores only the link to the rating. Score, notes and date are joined in at reading time, so a
// later change to the rating needs no update here.
Status recordRatingEntry(const Call& call, int64_t topicID, int64_t ratingID) {
  PLOVRIN_CHECK(insertEntry(call, topicID, "rating", std::nullopt, ratingID));
  return ok();
}

// The handlers call me() for visibility and authorship, so each route requires a signed-in user.
// Replies have no POST route of their own: they are posted as notes with a parent_id.
void addNoteRoutes(Router& router) {
  router.add("GET", "/v1/categories/{category}/topics/{topic}/notes", Access::signedIn, listNotes);
  router.add("POST", "/v1/categories/{category}/topics/{topic}/notes", Access::signedIn, addNote);
  router.add("GET", "/v1/categories/{category}/topics/{topic}/notes/{note}/replies", Access::signedIn,
             listReplies);
  router.add("PUT", "/v1/categories/{category}/topics/{topic}/notes/{note}", Access::signedIn, editNote);
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}/notes/{note}", Access::signedIn, deleteNote);
}

}  // namespace plovrin::sandbox
