/*
 * Each note operation becomes one call on the Client: the ids make a path, pages are read through
 * cursorList, changes that answer with a note go through changeInto, and deletion calls
 * Client::change directly. Nothing is kept between calls, so a caller pages on by passing the Next
 * of one page as the cursor of the following call.
 */
#include "api/notes.h"

#include "api/list_decode.h"
#include "api/record_reply.h"

namespace plovrin::api {

namespace {

// Ids are passed raw, since pathOf escapes them: topic "t/1" becomes the single segment t%2F1.
std::string notesPath(const std::string& categoryID, const std::string& topicID) {
  return pathOf({"categories", categoryID, "topics", topicID, "notes"});
}

std::string notePath(const std::string& categoryID, const std::string& topicID, const std::string& noteID) {
  return pathOf({"categories", categoryID, "topics", topicID, "notes", noteID});
}

}  // namespace

Result<CursorPage<Note>> Notes(Client& client, const Context& ctx, const std::string& categoryID,
                               const std::string& topicID, int size, const std::string& cursor) {
  return cursorList<Note>(client, ctx, notesPath(categoryID, topicID), cursorQuery(size, cursor));
}

Result<CursorPage<Note>> Replies(Client& client, const Context& ctx, const std::string& categoryID,
                                 const std::string& topicID, const std::string& noteID, int size,
                                 const std::string& cursor) {
  // The suffix is added after escaping because its slash is a real separator.
  return cursorList<Note>(client, ctx, notePath(categoryID, topicID, noteID) + "/replies",
                          cursorQuery(size, cursor));
}

Result<Changed<Note>> AddNote(Client& client, const Context& ctx, const std::string& categoryID,
                              const std::string& topicID, const NoteInput& input) {
  // The note is read from the reply's "data"; a reply without it still succeeds, with Value left
  // as a fresh Note.
  return changeInto<Note>(client, ctx, "POST", notesPath(categoryID, topicID), plovrin::toJSON(input),
                          {"data"});
}

Result<Changed<Note>> EditNote(Client& client, const Context& ctx, const std::string& categoryID,
                               const std::string& topicID, const std::string& noteID,
                               const NoteInput& input) {
  return changeInto<Note>(client, ctx, "PUT", notePath(categoryID, topicID, noteID), plovrin::toJSON(input),
                          {"data"});
}

Result<Outcome> DeleteNote(Client& client, const Context& ctx, const std::string& categoryID,
                           const std::string& topicID, const std::string& noteID) {
  return client.change(ctx, "DELETE", notePath(categoryID, topicID, noteID));
}

}  // namespace plovrin::api
