/*
 * Takes a thing out of the trash together with whatever it stands in. A rating needs its topic, a
 * topic its category, and a category or collection its space, if it has one. Restorer climbs that
 * chain, bringing back the deleted topics and categories it meets, and notes each thing in the
 * order it returned. restoredMessage relies on that order to tell what was asked for from what
 * came along.
 */
#include "sandbox/library_upkeep/trash_restore.h"

#include <fmt/format.h>

#include "sandbox/library/access.h"
#include "sandbox/library_upkeep/restored_scores.h"

namespace plovrin::sandbox {

namespace {

// Serves one request: it holds the call by reference, so it must not outlive it, and gathers what
// came back across the nested restores.
class Restorer {
 public:
  explicit Restorer(const Call& call) : call_(call) {}

  // What the thing needs is settled first, and that may call restore again for a topic or category
  // above it. Only then is the mark cleared and the item removed, so the score checks see the
  // thing standing in its place.
  Status restore(const TrashItemRow& item) {
    if (item.kind == "rating") PLOVRIN_CHECK(ratingNeeds(item));
    if (item.kind == "topic") PLOVRIN_CHECK(topicNeeds(item.targetID, item.name));
    if (item.kind == "category") PLOVRIN_CHECK(categoryNeeds(item.targetID, item.name));
    if (item.kind == "collection") PLOVRIN_CHECK(collectionNeeds(item));
    PLOVRIN_TRY(auto table, tableOf(item.kind));
    PLOVRIN_CHECK(
        call_.db.exec(fmt::format("UPDATE {} SET deleted_at = NULL WHERE id = ?", table), {item.targetID}));
    PLOVRIN_CHECK(call_.db.exec("DELETE FROM trash WHERE id = ?", {item.id}));
    // A refusal here undoes the whole restore with the request. A category's own scale cannot
    // change while it is in the trash, so what comes back with it alone was judged when it went.
    if (item.kind == "rating") PLOVRIN_CHECK(checkRestoredRating(call_.db, item.targetID));
    if (item.kind == "topic") PLOVRIN_CHECK(checkRestoredTopic(call_.db, item.targetID));
    // Added after its needs, so a rating whose topic and category were both deleted gives
    // category, topic, rating.
    restored_.push_back(RestoredThing{item.kind, item.name, item.pid});
    return ok();
  }

  std::vector<RestoredThing> restored() && { return std::move(restored_); }

 private:
  // The kind is text read from a row, so an unknown one is an error here and never reaches the
  // SQL.
  static Result<const char*> tableOf(const std::string& kind) {
    if (kind == "rating") return "ratings";
    if (kind == "topic") return "topics";
    if (kind == "category") return "categories";
    if (kind == "collection") return "collections";
    return errorf("a trash item of the unknown kind {}", kind);
  }

  static Error gone(const std::string& what) {
    return refuse(409, fmt::format("{} cannot come back: {}", what, "what it needs to stand in is gone."));
  }

  // A thing that is deleted but not gone for good comes back first, when the caller put it in
  // the trash; another person's deletion is theirs to undo.
  Status bringBack(const char* kind, int64_t id, const std::string& name, const std::string& forWhat) {
    PLOVRIN_TRY(auto item, trashItemOf(call_.db, kind, id));
    // Marked deleted but without a trash item, the thing has nothing left to restore it from.
    if (!item) return gone(forWhat);
    if (item->userID != call_.me().id) {
      return refuse(409, fmt::format("{} cannot come back before the {} {}, which someone else deleted: "
                                     "ask them to restore it first.",
                                     forWhat, kind, name));
    }
    return restore(*item);
  }

  // Without a space there is nothing to check. A deleted space is not brought back, as the trash
  // has no such kind, and membership is judged as it stands now, not as it was at the deletion.
  Status spaceNeeds(std::optional<int64_t> spaceID, const std::string& forWhat) {
    if (!spaceID) return ok();
    PLOVRIN_TRY(auto space, call_.db.one("SELECT name, deleted_at FROM spaces WHERE id = ?", {*spaceID}));
    if (!space || !space->isNull("deleted_at")) return gone(forWhat);
    PLOVRIN_TRY(auto role, roleInSpace(call_.db, *spaceID, call_.me().id));
    if (!role) {
      return refuse(409, fmt::format("{} cannot come back: you no longer belong to the space {}.", forWhat,
                                     space->text("name")));
    }
    return ok();
  }

  // Does not look at the category's own deletion mark, because restore calls this while the
  // category is still in the trash.
  Status categoryNeeds(int64_t categoryID, const std::string& forWhat) {
    PLOVRIN_TRY(auto category,
                call_.db.one("SELECT name, space_id, deleted_at FROM categories WHERE id = ?", {categoryID}));
    if (!category) return gone(forWhat);
    return spaceNeeds(category->optInteger("space_id"), forWhat);
  }

  // The category a topic stands in, brought back when it is in the trash.
  Status topicNeeds(int64_t topicID, const std::string& forWhat) {
    PLOVRIN_TRY(auto topic, call_.db.one("SELECT category_id FROM topics WHERE id = ?", {topicID}));
    if (!topic) return gone(forWhat);
    int64_t categoryID = topic->integer("category_id");
    PLOVRIN_TRY(auto category,
                call_.db.one("SELECT name, deleted_at FROM categories WHERE id = ?", {categoryID}));
    if (!category) return gone(forWhat);
    // A category that is not deleted still has its space checked here. For a deleted one,
    // bringBack reaches the same check through restore, and a refusal about the space then names
    // the category instead of the topic.
    if (category->isNull("deleted_at")) return categoryNeeds(categoryID, forWhat);
    return bringBack("category", categoryID, category->text("name"), forWhat);
  }

  Status ratingNeeds(const TrashItemRow& item) {
    PLOVRIN_TRY(auto rating, call_.db.one("SELECT topic_id FROM ratings WHERE id = ?", {item.targetID}));
    if (!rating) return gone(item.name);
    int64_t topicID = rating->integer("topic_id");
    PLOVRIN_TRY(auto topic, call_.db.one("SELECT name, deleted_at FROM topics WHERE id = ?", {topicID}));
    if (!topic) return gone(item.name);
    // A topic that is not deleted may still stand in a deleted category, so its needs are followed
    // as well.
    if (topic->isNull("deleted_at")) return topicNeeds(topicID, item.name);
    return bringBack("topic", topicID, topic->text("name"), item.name);
  }

  Status collectionNeeds(const TrashItemRow& item) {
    PLOVRIN_TRY(auto collection,
                call_.db.one("SELECT space_id FROM collections WHERE id = ?", {item.targetID}));
    if (!collection) return gone(item.name);
    return spaceNeeds(collection->optInteger("space_id"), item.name);
  }

  const Call& call_;
  std::vector<RestoredThing> restored_;
};

}  // namespace

// Things higher up may already be restored in the database when a later step refuses, so the
// caller must pass the error on for the request to be undone.
Result<std::vector<RestoredThing>> restoreTrashItem(const Call& call, const TrashItemRow& item) {
  Restorer restorer(call);
  PLOVRIN_CHECK(restorer.restore(item));
  return std::move(restorer).restored();
}

// The last entry is the thing asked for and those before it are its needs, as in "Restored Great,
// with the category Films and the topic Arrival that it needs."
std::string restoredMessage(const std::vector<RestoredThing>& restored) {
  if (restored.empty()) return "Nothing was restored.";
  const RestoredThing& main = restored.back();
  if (restored.size() == 1) return fmt::format("Restored {}.", main.name);
  std::string needed;
  // Stops before the last entry; writing the bound as i + 1 avoids subtracting from an unsigned
  // size.
  for (size_t i = 0; i + 1 < restored.size(); ++i) {
    if (!needed.empty()) needed += " and ";
    needed += fmt::format("the {} {}", restored[i].kind, restored[i].name);
  }
  return fmt::format("Restored {}, with {} that it needs.", main.name, needed);
}

}  // namespace plovrin::sandbox
