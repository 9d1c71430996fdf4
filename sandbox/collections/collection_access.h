// Which collections a user may see and change. A collection of one's own library is seen by its
// owner alone; a space's collection by every member of the space. What a user may not see is
// answered as missing (404), what they may see but not change as forbidden (403).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

struct CollectionRow {
  int64_t id = 0;
  std::string pid;
  int64_t ownerID = 0;
  std::optional<int64_t> spaceID;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> color;
  std::string visibility;
  bool isSmart = false;
  std::string rules;     // the rules as stored JSON, "" for none
  std::string sortMode;  // manual, rating_desc, rating_asc
  std::string layout;    // list, tiers
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

// A collection the caller can see, else 404. Deleted ones are gone.
Result<CollectionRow> visibleCollection(const Call& call, const std::string& pid);
// The caller's own collections (spaceID empty) or a space's, in the order they were made.
Result<std::vector<CollectionRow>> collectionsIn(const Call& call, std::optional<int64_t> spaceID);
// Changing a collection or its contents: its owner, or an admin of its space; else 403.
Status mayChangeCollection(const Call& call, const CollectionRow& collection);

// The categories a collection draws its topics from: its owner's library, or its space's.
Result<std::vector<CategoryRow>> libraryOf(const Call& call, const CollectionRow& collection);

}  // namespace plovrin::sandbox
