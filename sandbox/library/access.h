// Who may see and change what. A user sees the categories of their own library and those of
// the spaces they belong to, and the topics in them; what a user may not see is answered as
// missing (404), what they may see but not change as forbidden (403).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/rules.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct SpaceRow {
  int64_t id = 0;
  std::string pid;
  std::string name;
  std::optional<std::string> description;
  std::string visibility;
  std::string role;  // the caller's role: admin or member
};

struct CategoryRow {
  int64_t id = 0;
  std::string pid;
  int64_t ownerID = 0;
  std::optional<int64_t> spaceID;
  std::string spacePid;
  std::string spaceName;
  std::string name;
  std::optional<std::string> description;
  std::string icon;
  std::optional<std::string> color;
  std::optional<std::string> kind;
  Scale scale;
  std::string visibility;
  int64_t topicsCount = 0;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

struct TopicRow {
  int64_t id = 0;
  std::string pid;
  int64_t categoryID = 0;
  int64_t ownerID = 0;
  std::string name;
  std::optional<std::string> description;
  std::string visibility;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

// The caller's role in a space, or nothing when the caller is not a member.
Result<std::optional<std::string>> roleInSpace(Database& db, int64_t spaceID, int64_t userID);

// A space the caller belongs to, else 404.
Result<SpaceRow> visibleSpace(const Call& call, const std::string& pid);
// The spaces the caller belongs to.
Result<std::vector<SpaceRow>> spacesOf(const Call& call);

// A category the caller can see, else 404.
Result<CategoryRow> visibleCategory(const Call& call, const std::string& pid);
// The caller's own categories (spaceID empty) or a space's.
Result<std::vector<CategoryRow>> categoriesIn(const Call& call, std::optional<int64_t> spaceID);
// Every category the caller can see: their own and their spaces'.
Result<std::vector<CategoryRow>> allVisibleCategories(const Call& call);

// Changing or deleting a category: its owner, or an admin of its space; else 403.
Status mayManage(const Call& call, const CategoryRow& category);

// The visibilities a category or topic may have: a space's, or a library's own.
const Words& visibilitiesFor(const CategoryRow& category);

// A topic of the category, else 404.
Result<TopicRow> visibleTopic(const Call& call, const CategoryRow& category, const std::string& pid);
Result<std::vector<TopicRow>> topicsIn(const Call& call, const CategoryRow& category);
// The topics of the category whose names, trimmed and case-folded as `folded(trimmed(name))`,
// are one of `foldedNames`, in the order of topicsIn: found through the topic name index
// (topic_name_index.h), without reading the others.
Result<std::vector<TopicRow>> topicsWithFoldedName(Database& db, int64_t categoryID,
                                                   const std::vector<std::string>& foldedNames);

}  // namespace plovrin::sandbox
