/*
 * Makes a category owned by the caller, together with its dimensions, and hands back the stored
 * row. The category goes in first because each dimension row refers to its id. The closing
 * visibleCategory call looks the new pid up for the caller, the same lookup the rating routes use
 * for a category named in a path.
 */
#include "sandbox/library/private_category.h"

#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

// Kinds without a case of their own, such as "app" and "other" from kKinds, fall through to the
// star.
std::string iconOfKind(const std::string& kind) {
  if (kind == "movie") return "ph-duotone ph-film";
  if (kind == "tv") return "ph-duotone ph-television";
  if (kind == "book") return "ph-duotone ph-book-open";
  if (kind == "game") return "ph-duotone ph-game-controller";
  if (kind == "music") return "ph-duotone ph-music-notes";
  if (kind == "podcast") return "ph-duotone ph-microphone";
  return "ph-duotone ph-star";
}

}  // namespace

Result<CategoryRow> makePrivateCategory(const Call& call, const NewCategory& category) {
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "categories", category.name));
  PLOVRIN_TRY(auto id,
              call.db.insert("INSERT INTO categories (pid, owner_id, name, icon, kind, scale_min, "
                             "scale_max, visibility, created_at, updated_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, 'private', ?, ?)",
                             {pid, call.me().id, category.name, iconOfKind(category.kind), category.kind,
                              category.scale.min, category.scale.max, call.now, call.now}));
  // Positions count from 0 in the order of the given list, so three dimensions are stored as 0, 1
  // and 2.
  int position = 0;
  for (const auto& dimension : category.dimensions) {
    PLOVRIN_TRY(auto dimensionPid, newPublicID(call.db, "dimensions", dimension.name));
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO dimensions (pid, category_id, name, weight, position) VALUES (?, ?, ?, ?, ?)",
        {dimensionPid, id, dimension.name, dimension.weight, position++}));
  }
  return visibleCategory(call, pid);
}

}  // namespace plovrin::sandbox
