// The note endpoints of one topic: its notes (newest first) and a note's replies (oldest first),
// paged by the service's opaque cursor, and adding, changing and deleting notes. Ids are escaped
// as one path segment each; errors are those of the Client, passed up unchanged.
#pragma once

#include <string>

#include "api/changed.h"
#include "api/client.h"
#include "api/lists.h"
#include "api/notes_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// One page of a topic's notes; size 0 asks for the service's page size, an empty cursor for the
// first page.
Result<CursorPage<Note>> Notes(Client& client, const Context& ctx, const std::string& categoryID,
                               const std::string& topicID, int size, const std::string& cursor);
// One page of a note's replies.
Result<CursorPage<Note>> Replies(Client& client, const Context& ctx, const std::string& categoryID,
                                 const std::string& topicID, const std::string& noteID, int size,
                                 const std::string& cursor);
// Adds a note, or a reply when the input names a parent.
Result<Changed<Note>> AddNote(Client& client, const Context& ctx, const std::string& categoryID,
                              const std::string& topicID, const NoteInput& input);
// Changes what the input gives of a note.
Result<Changed<Note>> EditNote(Client& client, const Context& ctx, const std::string& categoryID,
                               const std::string& topicID, const std::string& noteID, const NoteInput& input);
Result<Outcome> DeleteNote(Client& client, const Context& ctx, const std::string& categoryID,
                           const std::string& topicID, const std::string& noteID);

}  // namespace plovrin::api
