/*
 * Turns an already loaded SpaceStanding into the JSON of a space, adding its counts and picture
 * address from a single query.
 */
#include "sandbox/spaces/space_record.h"

#include <fmt/format.h>

#include "sandbox/store/records.h"

namespace plovrin::sandbox {

Result<JSON> spaceRecordJSON(const Call& call, const SpaceStanding& space) {
  // A topic counts only while its category is live too, so deleting a category lowers both
  // numbers.
  PLOVRIN_TRY(
      auto counts,
      call.db.one(
          "SELECT (SELECT COUNT(*) FROM space_members WHERE space_id = ?1) AS members, "
          "(SELECT COUNT(*) FROM categories WHERE space_id = ?1 AND deleted_at IS NULL) AS categories, "
          "(SELECT COUNT(*) FROM topics t JOIN categories c ON c.id = t.category_id WHERE c.space_id = ?1 "
          " AND c.deleted_at IS NULL AND t.deleted_at IS NULL) AS topics, "
          "(SELECT COUNT(*) FROM collections WHERE space_id = ?1 AND deleted_at IS NULL) AS collections, "
          "(SELECT version FROM space_avatars WHERE space_id = ?1) AS avatar",
          {space.id}));
  // A SELECT of subqueries without a FROM gives exactly one row, even for an empty space, so there
  // is a row to read.
  const Row& n = *counts;
  // Without an avatar row the subquery is null, and so is the address. A version of "3" ends it in
  // "?v=3", so a new version gives a new address.
  JSON avatar =
      n.isNull("avatar")
          ? JSON(nullptr)
          : JSON(fmt::format("{}/space-avatars/{}?v={}", call.baseURL, space.pid, n.text("avatar")));
  return JSON{{"id", space.pid},
              {"name", space.name},
              {"description", optionalText(space.description)},
              {"visibility", space.visibility},
              {"role", space.role},
              {"membersCount", n.integer("members")},
              {"categoriesCount", n.integer("categories")},
              {"topicsCount", n.integer("topics")},
              {"collectionsCount", n.integer("collections")},
              {"avatarUrl", std::move(avatar)}};
}

}  // namespace plovrin::sandbox
