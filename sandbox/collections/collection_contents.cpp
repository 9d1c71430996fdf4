#include "sandbox/collections/collection_contents.h"

#include <algorithm>
#include <map>
#include <set>

#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

struct PlaceRow {
  int64_t position = 0;
  bool byHand = true;
  std::optional<std::string> tierKey;
  int64_t tierPosition = 0;
};

Result<std::map<int64_t, PlaceRow>> placesOf(Database& db, int64_t collectionId) {
  PLOVRIN_TRY(auto rows, db.query("SELECT topic_id, position, by_hand, tier_key, tier_position "
                                  "FROM collection_topics WHERE collection_id = ?",
                                  {collectionId}));
  std::map<int64_t, PlaceRow> places;
  for (const auto& row : rows) {
    places[row.integer("topic_id")] = PlaceRow{row.integer("position"), row.integer("by_hand") != 0,
                                               row.optText("tier_key"), row.integer("tier_position")};
  }
  return places;
}

Result<std::set<int64_t>> exclusionsOf(Database& db, int64_t collectionId) {
  PLOVRIN_TRY(auto rows,
              db.query("SELECT topic_id FROM collection_exclusions WHERE collection_id = ?", {collectionId}));
  std::set<int64_t> excluded;
  for (const auto& row : rows) excluded.insert(row.integer("topic_id"));
  return excluded;
}

CollectionEntry entryOf(const LibraryTopic& topic, const std::map<int64_t, PlaceRow>& places) {
  CollectionEntry entry{topic, false, std::nullopt, std::nullopt, 0};
  if (auto place = places.find(topic.id); place != places.end()) {
    entry.byHand = place->second.byHand;
    entry.position = place->second.position;
    entry.tierKey = place->second.tierKey;
    entry.tierPosition = place->second.tierPosition;
  }
  return entry;
}

}  // namespace

Result<std::vector<TierRow>> tiersOf(Database& db, int64_t collectionId) {
  PLOVRIN_TRY(auto rows, db.query("SELECT key, label, color FROM collection_tiers WHERE collection_id = ? "
                                  "ORDER BY position",
                                  {collectionId}));
  std::vector<TierRow> tiers;
  for (const auto& row : rows)
    tiers.push_back(TierRow{row.text("key"), row.text("label"), row.text("color")});
  return tiers;
}

namespace {

// The topics of the collection's library, or only those put in it (?3) by hand.
Result<std::vector<LibraryTopic>> readLibrary(const Call& call, const CollectionRow& collection,
                                              bool onlyByHand) {
  int64_t libraryId = collection.spaceId ? *collection.spaceId : collection.ownerId;
  std::string library = collection.spaceId ? "k.space_id = ?2" : "k.space_id IS NULL AND k.owner_id = ?2";
  if (onlyByHand) {
    library +=
        " AND t.id IN (SELECT topic_id FROM collection_topics WHERE collection_id = ?3 AND by_hand = 1)";
  }
  PLOVRIN_TRY(
      auto rows,
      call.db.query(
          "SELECT t.id, t.pid, t.name, k.pid AS category_pid, k.name AS category_name, k.kind, k.scale_min, "
          " k.scale_max, tr.status, tr.finished_at, lr.id AS rating_id, lr.score, "
          " COALESCE(lr.experienced_at, date(lr.created_at, 'unixepoch')) AS rated_on "
          "FROM topics t JOIN categories k ON k.id = t.category_id "
          "LEFT JOIN tracking tr ON tr.topic_id = t.id AND tr.user_id = ?1 "
          "LEFT JOIN ratings lr ON lr.id = (SELECT r.id FROM ratings r WHERE r.topic_id = t.id "
          " AND r.user_id = ?1 AND r.deleted_at IS NULL " +
              std::string(kNewestRatingsFirst) +
              " LIMIT 1) "
              "WHERE t.deleted_at IS NULL AND k.deleted_at IS NULL AND " +
              library + " ORDER BY t.id",
          onlyByHand ? std::vector<Param>{call.me().id, libraryId, collection.id}
                     : std::vector<Param>{call.me().id, libraryId}));
  std::vector<LibraryTopic> topics;
  for (const auto& row : rows) {
    LibraryTopic topic;
    topic.id = row.integer("id");
    topic.pid = row.text("pid");
    topic.name = row.text("name");
    topic.categoryPid = row.text("category_pid");
    topic.categoryName = row.text("category_name");
    topic.kind = row.optText("kind");
    topic.scale =
        Scale{static_cast<int>(row.integer("scale_min")), static_cast<int>(row.integer("scale_max"))};
    topic.status = row.text("status");
    topic.finishedOn = row.optText("finished_at");
    topic.score = row.optReal("score");
    topic.ratedOn = row.text("rated_on");
    topic.ratingId = row.integer("rating_id");
    topics.push_back(std::move(topic));
  }
  return topics;
}

}  // namespace

Result<std::vector<LibraryTopic>> libraryTopics(const Call& call, const CollectionRow& collection) {
  return readLibrary(call, collection, false);
}

Result<size_t> handPickedCount(const Call& call, const CollectionRow& collection) {
  std::string library = collection.spaceId ? "k.space_id = ?2" : "k.space_id IS NULL AND k.owner_id = ?2";
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT COUNT(*) AS n FROM collection_topics ct "
                          "JOIN topics t ON t.id = ct.topic_id JOIN categories k ON k.id = t.category_id "
                          "WHERE ct.collection_id = ?1 AND ct.by_hand = 1 AND t.deleted_at IS NULL "
                          "AND k.deleted_at IS NULL AND " +
                              library,
                          {collection.id, collection.spaceId ? *collection.spaceId : collection.ownerId}));
  return static_cast<size_t>(row ? row->integer("n") : 0);
}

Result<std::vector<CollectionEntry>> manualContents(const Call& call, const CollectionRow& collection) {
  // A hand-picked collection holds only what was put in by hand: the rest of the library is not
  // read.
  PLOVRIN_TRY(auto library, readLibrary(call, collection, !collection.isSmart));
  return manualContents(call, collection, library);
}

Result<std::vector<CollectionEntry>> manualContents(const Call& call, const CollectionRow& collection,
                                                    const std::vector<LibraryTopic>& library) {
  PLOVRIN_TRY(auto places, placesOf(call.db, collection.id));
  std::vector<CollectionEntry> placed;
  std::vector<LibraryTopic> candidates;
  for (const auto& topic : library) {
    auto place = places.find(topic.id);
    if (place != places.end() && place->second.byHand) {
      placed.push_back(entryOf(topic, places));
    } else {
      candidates.push_back(topic);
    }
  }
  std::vector<CollectionEntry> unplaced;
  if (collection.isSmart) {
    PLOVRIN_TRY(auto excluded, exclusionsOf(call.db, collection.id));
    std::erase_if(candidates, [&](const LibraryTopic& topic) { return excluded.count(topic.id) > 0; });
    for (const auto& topic : gather(storedRules(collection.rules), std::move(candidates), collection.id)) {
      CollectionEntry entry = entryOf(topic, places);
      (entry.position ? placed : unplaced).push_back(std::move(entry));
    }
  }
  std::stable_sort(placed.begin(), placed.end(), [](const CollectionEntry& a, const CollectionEntry& b) {
    return std::tie(*a.position, a.topic.id) < std::tie(*b.position, b.topic.id);
  });
  placed.insert(placed.end(), std::make_move_iterator(unplaced.begin()),
                std::make_move_iterator(unplaced.end()));
  return placed;
}

Result<std::vector<CollectionEntry>> collectionContents(const Call& call, const CollectionRow& collection) {
  PLOVRIN_TRY(auto entries, manualContents(call, collection));
  if (collection.sortMode != "rating_desc" && collection.sortMode != "rating_asc") return entries;
  bool descending = collection.sortMode == "rating_desc";
  std::stable_sort(entries.begin(), entries.end(), [&](const CollectionEntry& a, const CollectionEntry& b) {
    auto as = a.topic.outOfTen(), bs = b.topic.outOfTen();
    if (!as || !bs) return as.has_value() && !bs.has_value();
    return descending ? *as > *bs : *as < *bs;
  });
  return entries;
}

Status storeOrder(const Call& call, const CollectionRow& collection, const std::vector<int64_t>& topicIds) {
  int64_t position = 0;
  for (int64_t topicId : topicIds) {
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO collection_topics (collection_id, topic_id, position, by_hand) VALUES (?, ?, ?, 0) "
        "ON CONFLICT (collection_id, topic_id) DO UPDATE SET position = excluded.position",
        {collection.id, topicId, position++}));
  }
  return ok();
}

Status keepPlaces(const Call& call, const CollectionRow& collection) {
  PLOVRIN_TRY(auto entries, manualContents(call, collection));
  bool allPlaced = std::all_of(entries.begin(), entries.end(),
                               [](const CollectionEntry& entry) { return entry.position.has_value(); });
  if (allPlaced) return ok();
  std::vector<int64_t> order;
  for (const auto& entry : entries) order.push_back(entry.topic.id);
  return storeOrder(call, collection, order);
}

}  // namespace plovrin::sandbox
