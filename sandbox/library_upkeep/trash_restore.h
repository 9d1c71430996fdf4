// Bringing a trash item back with what it needs to stand in: a rating comes back with its topic
// and a topic with its category when those are in the trash too. When what it needs is gone
// for good, or is someone else's to restore, the restore is refused (409) and nothing changes.
#pragma once

#include <string>
#include <vector>

#include "sandbox/library_upkeep/trash.h"

namespace plovrin::sandbox {

struct RestoredThing {
  std::string kind;
  std::string name;
  std::string itemPid;  // the trash item that held it
};

// What came back, the item's own thing last.
Result<std::vector<RestoredThing>> restoreTrashItem(const Call& call, const TrashItemRow& item);

// "Restored Arrival, with the category Films that it needs."
std::string restoredMessage(const std::vector<RestoredThing>& restored);

}  // namespace plovrin::sandbox
