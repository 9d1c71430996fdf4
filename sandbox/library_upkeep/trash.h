// The trash: deleting a category, topic, rating or collection marks it deleted and records a
// trash item, whose id the reply names in the "Plovrin-Trash-Item" header so that it can be
// restored. What is marked deleted keeps its rows (ratings, notes, places in collections), so a
// restore brings it back whole. Items left alone for 30 days are deleted for good.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

enum class TrashKind { category, topic, rating, collection };

// How long an item waits in the trash before it is deleted for good by itself.
constexpr int64_t kTrashKeepSeconds = 30 * 24 * 3600;

struct TrashItemRow {
  int64_t id = 0;
  std::string pid;
  int64_t userID = 0;
  std::string kind;  // category, topic, rating or collection
  int64_t targetID = 0;
  std::string name;
  int64_t createdAt = 0;
};

TrashItemRow trashItemRowOf(const Row& row);

// Marks the record deleted and gives the new trash item's id.
Result<std::string> moveToTrash(const Call& call, TrashKind kind, int64_t id, const std::string& name);

// {"message": message} with the trash item's header.
Reply trashedReply(const std::string& message, const std::string& trashItem);

// The caller's trash item with this id, or nothing.
Result<std::optional<TrashItemRow>> ownTrashItem(const Call& call, const std::string& pid);
// The trash item that holds this record, whoever put it there, or nothing.
Result<std::optional<TrashItemRow>> trashItemOf(Database& db, std::string_view kind, int64_t targetID);

// Whole days until the item is deleted by itself: 30 on the day it was made, counting down.
int64_t trashDaysLeft(const TrashItemRow& item, int64_t now);

}  // namespace plovrin::sandbox
