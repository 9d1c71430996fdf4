/*
 * Turns a deletion into a mark on the record plus a row in the trash table, and hands the new
 * item's id to the reply. moveToTrash gives the id that trashedReply then puts in the header.
 */
#include "sandbox/trash.h"

#include <fmt/format.h>

#include "sandbox/ids.h"

namespace plovrin::sandbox {

namespace {

struct KindNames {
  const char* word;
  const char* table;
};

// Pairs the word stored in the trash row with the table to update: a topic gives "topic" and
// "topics".
KindNames namesOf(TrashKind kind) {
  switch (kind) {
    case TrashKind::category:
      return {"category", "categories"};
    case TrashKind::topic:
      return {"topic", "topics"};
    case TrashKind::rating:
      return {"rating", "ratings"};
    case TrashKind::collection:
      return {"collection", "collections"};
  }
  return {"", ""};
}

}  // namespace

Result<std::string> moveToTrash(const Call& call, TrashKind kind, int64_t id, const std::string& name) {
  KindNames names = namesOf(kind);
  // The table name is formatted in because an SQL parameter can stand only for a value.
  PLOVRIN_CHECK(
      call.db.exec(fmt::format("UPDATE {} SET deleted_at = ? WHERE id = ?", names.table), {call.now, id}));
  PLOVRIN_TRY(auto pid, newBareId(call.db, "trash", "trash-"));
  const std::string& trashId = pid;
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO trash (pid, user_id, kind, target_id, name, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      {trashId, call.me().id, names.word, id, name, call.now}));
  return trashId;
}

Reply trashedReply(const std::string& message, const std::string& trashItem) {
  Reply reply = jsonReply(Json{{"message", message}});
  reply.headers.emplace_back("Plovrin-Trash-Item", trashItem);
  return reply;
}

}  // namespace plovrin::sandbox
