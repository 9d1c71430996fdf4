#include "api/notes_records.h"

#include "api/body.h"
#include "support/record_codec.h"

namespace plovrin::api {

PLOVRIN_RECORD(Note, field("type", &Note::Type), field("id", &Note::ID),
               field("kind", &Note::Kind, omitEmpty), field("parentId", &Note::ParentID, omitEmpty),
               field("deleted", &Note::Deleted, omitEmpty), field("body", &Note::Body, omitEmpty),
               field("spoiler", &Note::Spoiler, omitEmpty), field("visibility", &Note::Visibility, omitEmpty),
               field("event", &Note::Event, omitEmpty), field("score", &Note::Score, omitEmpty),
               field("notes", &Note::Notes, omitEmpty),
               field("experiencedAt", &Note::ExperiencedAt, omitEmpty),
               field("occurredAt", &Note::OccurredAt), field("editedAt", &Note::EditedAt, omitEmpty),
               field("author", &Note::Author), field("repliesCount", &Note::RepliesCount, omitEmpty))

PLOVRIN_RECORD(NoteInput, field("body", &NoteInput::Body, omitAbsent),
               field("visibility", &NoteInput::Visibility, omitAbsent),
               field("spoiler", &NoteInput::Spoiler, omitAbsent),
               field("parent_id", &NoteInput::ParentID, omitAbsent))

}  // namespace plovrin::api
