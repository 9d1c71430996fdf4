/*
 * Marks records as deleted, keeps the trash items that tell of them, and works out how long each
 * item has left. moveToTrash writes both the mark and the item; the lookups find an item again by
 * its own id or by the record it holds.
 */
#include "sandbox/library_upkeep/trash.h"

#include <fmt/format.h>

#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

// The word is what the trash row stores as its kind. The table goes into the SQL as text, since a
// table name cannot be bound, so it must come from the constants below.
struct KindNames {
  const char* word;
  const char* table;
};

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

TrashItemRow trashItemRowOf(const Row& row) {
  return TrashItemRow{row.integer("id"),        row.text("pid"),  row.integer("user_id"),   row.text("kind"),
                      row.integer("target_id"), row.text("name"), row.integer("created_at")};
}

// Checks no rights, so whether the caller may delete the record must be settled before.
Result<std::string> moveToTrash(const Call& call, TrashKind kind, int64_t id, const std::string& name) {
  KindNames names = namesOf(kind);
  PLOVRIN_CHECK(
      call.db.exec(fmt::format("UPDATE {} SET deleted_at = ? WHERE id = ?", names.table), {call.now, id}));
  PLOVRIN_TRY(auto pid, newBareID(call.db, "trash", "trash-"));
  const std::string& trashID = pid;
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO trash (pid, user_id, kind, target_id, name, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      {trashID, call.me().id, names.word, id, name, call.now}));
  return trashID;
}

Reply trashedReply(const std::string& message, const std::string& trashItem) {
  Reply reply = jsonReply(JSON{{"message", message}});
  reply.headers.emplace_back("Plovrin-Trash-Item", trashItem);
  return reply;
}

// Another person's item gives nothing, just like an unknown id.
Result<std::optional<TrashItemRow>> ownTrashItem(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT * FROM trash WHERE pid = ? AND user_id = ?", {pid, call.me().id}));
  if (!row) return std::optional<TrashItemRow>();
  return std::optional<TrashItemRow>(trashItemRowOf(*row));
}

Result<std::optional<TrashItemRow>> trashItemOf(Database& db, std::string_view kind, int64_t targetID) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT * FROM trash WHERE kind = ? AND target_id = ? ORDER BY id DESC LIMIT 1",
                     {kind, targetID}));
  if (!row) return std::optional<TrashItemRow>();
  return std::optional<TrashItemRow>(trashItemRowOf(*row));
}

int64_t trashDaysLeft(const TrashItemRow& item, int64_t now) {
  constexpr int64_t kDay = 24 * 3600;
  int64_t left = item.createdAt + kTrashKeepSeconds - now;
  if (left <= 0) return 0;
  // Rounds up to whole days: one second after deletion 2591999 seconds are left, which still gives
  // 30, and the last second gives 1. Zero starts at the moment eraseExpiredTrash would take the
  // item.
  return (left + kDay - 1) / kDay;
}

}  // namespace plovrin::sandbox
