/*
 * Adds upkeep examples to a demo library that is already written: it links topics to catalogue
 * works and leaves one film in the trash. Topics are found by category and name among the primary
 * account's own, and whatever is not found is skipped without an error. One Call carries the user
 * and the time through both steps, and its clock is set back before the film is thrown out.
 */
#include "sandbox/seed/library_upkeep_seed.h"

#include "sandbox/library_upkeep/topic_works.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/server/router.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

struct DemoLink {
  const char* category;
  const char* topic;
  const char* provider;
  const char* externalID;
};

// These names must match the ones that the demo library uses; a misspelt one loses its link
// silently.
constexpr DemoLink kDemoLinks[] = {
    {"Films", "Arrival", "tmdb", "329865"},
    {"Films", "Past Lives", "tmdb", "666277"},
    {"Games", "Outer Wilds", "igdb", "11737"},
    {"Books", "Piranesi", "openlibrary", "OL20893680W"},
};

constexpr int64_t kDemoTrashAge = 3 * 24 * 3600;

// Spaces' categories and deleted ones are left out; an empty optional means that there is no such
// category, which is not an error.
Result<std::optional<int64_t>> ownCategoryNamed(Database& db, int64_t userID, const char* name) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT id FROM categories WHERE owner_id = ? AND space_id IS NULL AND name = ? "
                     "AND deleted_at IS NULL",
                     {userID, name}));
  if (!row) return std::optional<int64_t>();
  return std::optional<int64_t>(row->integer("id"));
}

}  // namespace

Status writeLibraryUpkeepDemo(Database& db, const Settings& settings) {
  Call call(db, settings);
  PLOVRIN_TRY(auto me, primaryUser(db, call.now));
  call.user = me;
  for (const auto& link : kDemoLinks) {
    const CatalogueWork* work = catalogueWork(link.provider, link.externalID);
    PLOVRIN_TRY(auto category, ownCategoryNamed(db, me.id, link.category));
    if (!work || !category) continue;
    PLOVRIN_TRY(auto topic,
                db.one("SELECT id FROM topics WHERE category_id = ? AND name = ? AND deleted_at IS NULL",
                       {*category, link.topic}));
    if (topic) PLOVRIN_CHECK(linkTopicToWork(call, topic->integer("id"), *work, std::nullopt));
  }
  // A film added on a whim and thrown out a few days ago: something for `trash list` to show.
  PLOVRIN_TRY(auto films, ownCategoryNamed(db, me.id, "Films"));
  if (!films) return ok();
  // Set back before the film is made, so that it is created three days and an hour ago and trashed
  // three days ago.
  call.now -= kDemoTrashAge;
  PLOVRIN_TRY(auto pid, newPublicID(db, "topics", "Tenet"));
  PLOVRIN_TRY(auto id,
              db.insert("INSERT INTO topics (pid, category_id, owner_id, name, description, visibility, "
                        "created_at, updated_at) VALUES (?, ?, ?, 'Tenet', NULL, 'friends', ?, ?)",
                        {pid, *films, me.id, call.now - 3600, call.now - 3600}));
  PLOVRIN_CHECK(moveToTrash(call, TrashKind::topic, id, "Tenet"));
  return ok();
}

}  // namespace plovrin::sandbox
