// The records of a topic's notes: an entry of the notes (a written note, a reply, or an event
// the service recorded, such as a status change or a rating) and what adding or changing a note
// sends.
#pragma once

#include <optional>
#include <string>

#include "api/person.h"
#include "support/json.h"
#include "support/record.h"
#include "support/result.h"

namespace plovrin::api {

// One entry of a topic's notes. Everything but type, id and occurredAt is left out of JSON when
// empty; author is null when absent.
struct Note {
  std::string Type;                          // "type": what the entry is; "rating" for a rating
  std::string ID;                            // "id"
  std::string Kind;                          // "kind": "note" for a written note, else the event's kind
  std::optional<std::string> ParentID;       // "parentId": the note this one replies to
  bool Deleted = false;                      // "deleted"
  std::optional<std::string> Body;           // "body": Markdown, may mention @username
  bool Spoiler = false;                      // "spoiler"
  std::string Visibility;                    // "visibility": "private" for a private note
  plovrin::RawJSON Event;                    // "event": an event's details ("to", "total", "unit"...)
  std::optional<double> Score;               // "score": a rating entry's score
  std::optional<std::string> Notes;          // "notes": a rating entry's notes
  std::optional<std::string> ExperiencedAt;  // "experiencedAt": a rating entry's date
  std::string OccurredAt;               // "occurredAt": a time stamp; its first 10 characters are the date
  std::optional<std::string> EditedAt;  // "editedAt"
  std::optional<Person> Author;         // "author": who wrote it
  int RepliesCount = 0;                 // "repliesCount"
};
PLOVRIN_DECLARE_RECORD(Note);

// The body of adding or changing a note; only the members with a value are sent.
struct NoteInput {
  std::optional<std::string> Body;        // "body"
  std::optional<std::string> Visibility;  // "visibility": "private" or "topic"
  std::optional<bool> Spoiler;            // "spoiler", false included
  std::optional<std::string> ParentID;    // "parent_id": the note replied to
};
PLOVRIN_DECLARE_RECORD(NoteInput);

}  // namespace plovrin::api
