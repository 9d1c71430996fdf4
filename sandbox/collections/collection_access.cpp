/*
 * Finds the collections a caller may see and decides whether they may change one. The lookups by
 * pid and by library share one query that already holds the visibility rule, and each adds its own
 * narrower condition. The right to change is judged on a row already read, so a handler looks the
 * collection up first and then asks. The library lookup relies on that same visibility.
 */
#include "sandbox/collections/collection_access.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

namespace {

// Collections of the caller's own library, and those of spaces the caller belongs to.
constexpr const char* kVisibleCollections =
    "SELECT c.* FROM collections c LEFT JOIN spaces s ON s.id = c.space_id "
    "WHERE c.deleted_at IS NULL AND ((c.space_id IS NULL AND c.owner_id = ?) OR (s.deleted_at IS NULL "
    "AND c.space_id IN (SELECT space_id FROM space_members WHERE user_id = ?))) ";

// Expects all columns of collections, as the shared query selects them.
CollectionRow collectionOf(const Row& row) {
  CollectionRow c;
  c.id = row.integer("id");
  c.pid = row.text("pid");
  c.ownerID = row.integer("owner_id");
  c.spaceID = row.optInteger("space_id");
  c.name = row.text("name");
  c.description = row.optText("description");
  c.color = row.optText("color");
  c.visibility = row.text("visibility");
  c.isSmart = row.integer("is_smart") != 0;
  c.rules = row.text("rules");
  c.sortMode = row.text("sort_mode");
  c.layout = row.text("layout");
  c.createdAt = row.integer("created_at");
  c.updatedAt = row.integer("updated_at");
  return c;
}

// `where` is appended to the visibility condition, so it must start with AND or ORDER BY, with its
// values in params.
Result<std::vector<CollectionRow>> visibleCollections(const Call& call, const std::string& where,
                                                      std::vector<Param> params) {
  // The caller's id fills the first two placeholders, owner and member; the others must follow.
  std::vector<Param> all{call.me().id, call.me().id};
  all.insert(all.end(), params.begin(), params.end());
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kVisibleCollections) + where, all));
  std::vector<CollectionRow> found;
  for (const auto& row : rows) found.push_back(collectionOf(row));
  return found;
}

}  // namespace

Result<CollectionRow> visibleCollection(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto found, visibleCollections(call, "AND c.pid = ?", {pid}));
  if (found.empty()) return notFound(fmt::format("There is no collection {} that you can see.", pid));
  return found.front();
}

Result<std::vector<CollectionRow>> collectionsIn(const Call& call, std::optional<int64_t> spaceID) {
  if (spaceID) return visibleCollections(call, "AND c.space_id = ? ORDER BY c.id", {*spaceID});
  return visibleCollections(call, "AND c.space_id IS NULL ORDER BY c.id", {});
}

Status mayChangeCollection(const Call& call, const CollectionRow& collection) {
  // The owner passes without a role lookup, in a space too.
  if (collection.ownerID == call.me().id) return ok();
  if (collection.spaceID) {
    // An own collection has no admins, so there only the owner passes.
    PLOVRIN_TRY(auto role, roleInSpace(call.db, *collection.spaceID, call.me().id));
    if (role && *role == "admin") return ok();
  }
  return forbidden(
      fmt::format("Only the one who made {} or an admin of its space can change it.", collection.name));
}

Result<std::vector<CategoryRow>> libraryOf(const Call& call, const CollectionRow& collection) {
  if (collection.spaceID) return categoriesIn(call, collection.spaceID);
  // Only the owner sees an own collection, so the caller's library is the owner's.
  return categoriesIn(call, std::nullopt);
}

}  // namespace plovrin::sandbox
