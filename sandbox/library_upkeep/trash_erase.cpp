#include "sandbox/library_upkeep/trash_erase.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

namespace {

// Rows of any table that point at the record by a foreign key: a required reference goes with
// the record, an optional one is cleared. This covers the tables that know the record only as
// a reference (an import's topics, a Steam import's category), whichever part of the sandbox
// keeps them.
Status releaseReferences(Database& db, const char* table, int64_t id) {
  PLOVRIN_TRY(
      auto references,
      db.query(
          "SELECT m.name AS from_table, f.\"from\" AS from_column, i.\"notnull\" OR i.pk > 0 AS required "
          "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
          "JOIN pragma_table_info(m.name) i ON i.name = f.\"from\" "
          "WHERE m.type = 'table' AND f.\"table\" = ?",
          {table}));
  for (const auto& reference : references) {
    std::string from = reference.text("from_table");
    std::string column = reference.text("from_column");
    std::string sql =
        reference.integer("required")
            ? fmt::format("DELETE FROM \"{}\" WHERE \"{}\" = ?", from, column)
            : fmt::format("UPDATE \"{}\" SET \"{}\" = NULL WHERE \"{}\" = ?", from, column, column);
    PLOVRIN_CHECK(db.exec(sql, {id}));
  }
  return ok();
}

Status eraseTrashItemsOf(Database& db, const char* kind, int64_t targetID) {
  return db.exec("DELETE FROM trash WHERE kind = ? AND target_id = ?", {kind, targetID});
}

}  // namespace

Status eraseRating(Database& db, int64_t ratingID) {
  PLOVRIN_CHECK(
      db.exec("DELETE FROM reactions WHERE subject_kind = 'ratings' AND subject_id = ?", {ratingID}));
  // The rating's entry in the topic's timeline (and the feed) only tells of the rating.
  PLOVRIN_CHECK(
      db.exec("UPDATE notes SET parent_id = NULL WHERE parent_id IN "
              "(SELECT id FROM notes WHERE rating_id = ?)",
              {ratingID}));
  PLOVRIN_CHECK(db.exec("DELETE FROM notes WHERE rating_id = ?", {ratingID}));
  PLOVRIN_CHECK(eraseTrashItemsOf(db, "rating", ratingID));
  PLOVRIN_CHECK(releaseReferences(db, "ratings", ratingID));
  return db.exec("DELETE FROM ratings WHERE id = ?", {ratingID});
}

Status eraseTopic(Database& db, int64_t topicID) {
  PLOVRIN_TRY(auto ratings, db.query("SELECT id FROM ratings WHERE topic_id = ?", {topicID}));
  for (const auto& rating : ratings) PLOVRIN_CHECK(eraseRating(db, rating.integer("id")));
  PLOVRIN_CHECK(db.exec(
      "DELETE FROM reactions WHERE subject_kind = 'notes' AND subject_id IN (SELECT id FROM notes WHERE "
      "topic_id = ?)",
      {topicID}));
  // Replies name their parent, so the thread is loosened before it goes.
  PLOVRIN_CHECK(db.exec("UPDATE notes SET parent_id = NULL WHERE topic_id = ?", {topicID}));
  PLOVRIN_CHECK(db.exec("DELETE FROM notes WHERE topic_id = ?", {topicID}));
  // The rest (tracking, cover, work link, places in collections, recommendations of it) goes
  // by its reference; a recommendation that made this topic for its recipient stays, as taken.
  PLOVRIN_CHECK(eraseTrashItemsOf(db, "topic", topicID));
  PLOVRIN_CHECK(releaseReferences(db, "topics", topicID));
  return db.exec("DELETE FROM topics WHERE id = ?", {topicID});
}

Status eraseCategory(Database& db, int64_t categoryID) {
  PLOVRIN_TRY(auto topics, db.query("SELECT id FROM topics WHERE category_id = ?", {categoryID}));
  for (const auto& topic : topics) PLOVRIN_CHECK(eraseTopic(db, topic.integer("id")));
  // A topic moved out of the category keeps scores on its old dimensions; they go with them.
  PLOVRIN_CHECK(db.exec(
      "DELETE FROM rating_scores WHERE dimension_id IN (SELECT id FROM dimensions WHERE category_id = ?)",
      {categoryID}));
  PLOVRIN_CHECK(eraseTrashItemsOf(db, "category", categoryID));
  PLOVRIN_CHECK(releaseReferences(db, "categories", categoryID));
  return db.exec("DELETE FROM categories WHERE id = ?", {categoryID});
}

Status eraseCollection(Database& db, int64_t collectionID) {
  PLOVRIN_CHECK(eraseTrashItemsOf(db, "collection", collectionID));
  PLOVRIN_CHECK(releaseReferences(db, "collections", collectionID));
  return db.exec("DELETE FROM collections WHERE id = ?", {collectionID});
}

Status eraseTrashItem(Database& db, const TrashItemRow& item) {
  if (item.kind == "rating") PLOVRIN_CHECK(eraseRating(db, item.targetID));
  if (item.kind == "topic") PLOVRIN_CHECK(eraseTopic(db, item.targetID));
  if (item.kind == "category") PLOVRIN_CHECK(eraseCategory(db, item.targetID));
  if (item.kind == "collection") PLOVRIN_CHECK(eraseCollection(db, item.targetID));
  return db.exec("DELETE FROM trash WHERE id = ?", {item.id});
}

Result<int64_t> eraseExpiredTrash(Database& db, int64_t now) {
  PLOVRIN_TRY(auto expired,
              db.query("SELECT id FROM trash WHERE created_at <= ? ORDER BY id", {now - kTrashKeepSeconds}));
  int64_t erased = 0;
  for (const auto& row : expired) {
    // Erasing a category takes the items of its topics along, so each is read again.
    PLOVRIN_TRY(auto item, db.one("SELECT * FROM trash WHERE id = ?", {row.integer("id")}));
    ++erased;
    if (!item) continue;
    PLOVRIN_CHECK(eraseTrashItem(db, trashItemRowOf(*item)));
  }
  return erased;
}

}  // namespace plovrin::sandbox
