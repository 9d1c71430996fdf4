#include "api/notes_records.h"

#include "api/body.h"
#include "support/record_codec.h"

namespace plovrin::api {

Result<Json> RawJson::value() const { return parseBody(Text); }

void encodeJson(Json& out, const RawJson& value) {
  auto parsed = value.value();
  // The text was written from a value read off the wire, so it parses; a hand-made one that
  // does not is written as null rather than as something it is not.
  out = parsed ? std::move(*parsed) : Json(nullptr);
}

Status decodeJson(const Json& in, RawJson& value) {
  value.Text = in.dump();
  return ok();
}

PLOVRIN_RECORD(Note, field("type", &Note::Type), field("id", &Note::ID),
               field("kind", &Note::Kind, omitEmpty), field("parentId", &Note::ParentID, omitEmpty),
               field("deleted", &Note::Deleted, omitEmpty), field("body", &Note::Body, omitEmpty),
               field("spoiler", &Note::Spoiler, omitEmpty), field("visibility", &Note::Visibility, omitEmpty),
               field("event", &Note::Event, omitEmpty), field("score", &Note::Score, omitEmpty),
               field("notes", &Note::Notes, omitEmpty),
               field("experiencedAt", &Note::ExperiencedAt, omitEmpty),
               field("occurredAt", &Note::OccurredAt), field("editedAt", &Note::EditedAt, omitEmpty),
               field("author", &Note::Author), field("repliesCount", &Note::RepliesCount, omitEmpty))

PLOVRIN_RECORD(NoteInput, field("body", &NoteInput::Body, omitEmpty),
               field("visibility", &NoteInput::Visibility, omitEmpty),
               field("spoiler", &NoteInput::Spoiler, omitEmpty),
               field("parent_id", &NoteInput::ParentID, omitEmpty))

}  // namespace plovrin::api
