#include "sandbox/spaces/space_removal.h"

namespace plovrin::sandbox {

namespace {

constexpr const char* kSpaceTopicIds =
    "SELECT t.id FROM topics t JOIN categories c ON c.id = t.category_id WHERE c.space_id = ?1";
constexpr const char* kSpaceRatingIds =
    "SELECT r.id FROM ratings r JOIN topics t ON t.id = r.topic_id JOIN categories c ON c.id = t.category_id "
    "WHERE c.space_id = ?1";
constexpr const char* kSpaceNoteIds =
    "SELECT n.id FROM notes n JOIN topics t ON t.id = n.topic_id JOIN categories c ON c.id = t.category_id "
    "WHERE c.space_id = ?1";

}  // namespace

// The library's records are marked deleted rather than erased: every read already passes over
// deleted ones, and rows elsewhere that name them (a recommendation of one of its topics, a
// notification) keep pointing at something. What could bring them back goes: their trash items.
// Notes lose their text, and the rows that only mean something with the space are erased.
Status removeSpaceForGood(const Call& call, const SpaceStanding& space) {
  Database& db = call.db;
  const std::string topics = kSpaceTopicIds, ratings = kSpaceRatingIds, notes = kSpaceNoteIds;
  const std::vector<Param> ids{space.id, call.now};
  PLOVRIN_CHECK(
      db.exec("DELETE FROM trash WHERE (kind = 'category' AND target_id IN (SELECT id FROM "
              "categories WHERE space_id = ?1)) OR (kind = 'topic' AND target_id IN (" +
                  topics + ")) OR (kind = 'rating' AND target_id IN (" + ratings +
                  ")) OR (kind = 'collection' AND target_id IN (SELECT id FROM collections WHERE "
                  "space_id = ?1))",
              {space.id}));
  PLOVRIN_CHECK(db.exec("DELETE FROM reactions WHERE (subject_kind = 'ratings' AND subject_id IN (" +
                            ratings + ")) OR (subject_kind = 'notes' AND subject_id IN (" + notes + "))",
                        {space.id}));
  PLOVRIN_CHECK(db.exec("UPDATE notes SET deleted = 1, body = NULL, event = NULL WHERE id IN (" + notes + ")",
                        {space.id}));
  PLOVRIN_CHECK(db.exec(
      "UPDATE ratings SET deleted_at = ?2 WHERE deleted_at IS NULL AND id IN (" + ratings + ")", ids));
  PLOVRIN_CHECK(db.exec("DELETE FROM tracking WHERE topic_id IN (" + topics + ")", {space.id}));
  PLOVRIN_CHECK(db.exec("DELETE FROM covers WHERE topic_id IN (" + topics + ")", {space.id}));
  PLOVRIN_CHECK(
      db.exec("UPDATE topics SET deleted_at = ?2 WHERE deleted_at IS NULL AND id IN (" + topics + ")", ids));
  PLOVRIN_CHECK(
      db.exec("UPDATE categories SET deleted_at = ?2 WHERE deleted_at IS NULL AND space_id = ?1", ids));
  PLOVRIN_CHECK(
      db.exec("UPDATE collections SET deleted_at = ?2 WHERE deleted_at IS NULL AND space_id = ?1", ids));
  for (const char* table : {"space_invitations", "space_invite_links", "space_avatars", "space_members"}) {
    PLOVRIN_CHECK(db.exec(std::string("DELETE FROM ") + table + " WHERE space_id = ?", {space.id}));
  }
  return db.exec("UPDATE spaces SET deleted_at = ?2 WHERE id = ?1", ids);
}

}  // namespace plovrin::sandbox
