/*
 * Ties the members of Note and NoteInput to their JSON names, for reading and writing. Note leaves
 * out empty values, while NoteInput leaves out only members never set, so a false or "" is still
 * sent.
 */
#include "api/notes_records.h"

#include "api/body.h"
#include "support/record_codec.h"

namespace plovrin::api {

// Members print in the order given here. Those without kOmitEmpty always print, so a missing
// author appears as null.
PLOVRIN_RECORD(Note, field("type", &Note::Type), field("id", &Note::ID),
               field("kind", &Note::Kind, kOmitEmpty), field("parentId", &Note::ParentID, kOmitEmpty),
               field("deleted", &Note::Deleted, kOmitEmpty), field("body", &Note::Body, kOmitEmpty),
               field("spoiler", &Note::Spoiler, kOmitEmpty),
               field("visibility", &Note::Visibility, kOmitEmpty), field("event", &Note::Event, kOmitEmpty),
               field("score", &Note::Score, kOmitEmpty), field("notes", &Note::Notes, kOmitEmpty),
               field("experiencedAt", &Note::ExperiencedAt, kOmitEmpty),
               field("occurredAt", &Note::OccurredAt), field("editedAt", &Note::EditedAt, kOmitEmpty),
               field("author", &Note::Author), field("repliesCount", &Note::RepliesCount, kOmitEmpty))

PLOVRIN_RECORD(NoteInput, field("body", &NoteInput::Body, kOmitAbsent),
               field("visibility", &NoteInput::Visibility, kOmitAbsent),
               field("spoiler", &NoteInput::Spoiler, kOmitAbsent),
               field("parent_id", &NoteInput::ParentID, kOmitAbsent))

}  // namespace plovrin::api
