#include "sandbox/collections/collection_contents.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "sandbox/store/derived_schema.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

struct PlaceRow {
  int64_t position = 0;
  bool byHand = true;
  std::optional<std::string> tierKey;
  int64_t tierPosition = 0;
};

Result<std::map<int64_t, PlaceRow>> placesOf(Database& db, int64_t collectionID) {
  PLOVRIN_TRY(auto rows, db.query("SELECT topic_id, position, by_hand, tier_key, tier_position "
                                  "FROM collection_topics WHERE collection_id = ?",
                                  {collectionID}));
  std::map<int64_t, PlaceRow> places;
  for (const auto& row : rows) {
    places[row.integer("topic_id")] = PlaceRow{row.integer("position"), row.integer("by_hand") != 0,
                                               row.optText("tier_key"), row.integer("tier_position")};
  }
  return places;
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

Result<std::vector<TierRow>> tiersOf(Database& db, int64_t collectionID) {
  PLOVRIN_TRY(auto rows, db.query("SELECT key, label, color FROM collection_tiers WHERE collection_id = ? "
                                  "ORDER BY position",
                                  {collectionID}));
  std::vector<TierRow> tiers;
  for (const auto& row : rows)
    tiers.push_back(TierRow{row.text("key"), row.text("label"), row.text("color")});
  return tiers;
}

namespace {

// What a LibraryTopic holds, for ?1 the reader: t the topic, k its category, tr the reader's
// tracking and lr their latest rating (derived_schema.h).
// `join` is JOIN, or CROSS JOIN to read the topics in the order of their ids (so that a limit
// stops the reading early) rather than from another table's index.
std::string libraryTopicSelect(const char* join = "JOIN") {
  return fmt::format(
      "SELECT t.id, t.pid, t.name, k.pid AS category_pid, k.name AS category_name, k.kind, k.scale_min, "
      " k.scale_max, tr.status, tr.finished_at, lr.rating_id, lr.score, lr.rated_on "
      "FROM topics t {} categories k ON k.id = t.category_id "
      "LEFT JOIN tracking tr ON tr.topic_id = t.id AND tr.user_id = ?1 "
      "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = t.id "
      "WHERE t.deleted_at IS NULL AND k.deleted_at IS NULL ",
      join);
}

// The collection's library, for ?2 its owner or space.
std::string libraryCondition(const CollectionRow& collection) {
  return collection.spaceID ? "AND k.space_id = ?2 " : "AND k.space_id IS NULL AND k.owner_id = ?2 ";
}

int64_t libraryIDOf(const CollectionRow& collection) {
  return collection.spaceID ? *collection.spaceID : collection.ownerID;
}

std::vector<LibraryTopic> libraryTopicsOf(const std::vector<Row>& rows) {
  std::vector<LibraryTopic> topics;
  topics.reserve(rows.size());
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
    topic.ratingID = row.integer("rating_id");
    topics.push_back(std::move(topic));
  }
  return topics;
}

// The topics of the collection's library, or only those put in it (?3) by hand.
Result<std::vector<LibraryTopic>> readLibrary(const Call& call, const CollectionRow& collection,
                                              bool onlyByHand) {
  std::string library = libraryCondition(collection);
  if (onlyByHand) {
    library +=
        "AND t.id IN (SELECT topic_id FROM collection_topics WHERE collection_id = ?3 AND by_hand = 1) ";
  }
  PLOVRIN_TRY(
      auto rows,
      call.db.query(libraryTopicSelect() + library + "ORDER BY t.id",
                    onlyByHand ? std::vector<Param>{call.me().id, libraryIDOf(collection), collection.id}
                               : std::vector<Param>{call.me().id, libraryIDOf(collection)}));
  return libraryTopicsOf(rows);
}

// LibraryTopic::outOfTen(), computed as it does.
constexpr const char* kOutOfTen =
    "(CASE WHEN lr.score IS NOT NULL AND k.scale_max > 0 AND k.scale_max > k.scale_min "
    "THEN lr.score / k.scale_max * 10 END)";

// A list of "?" for the words, which go to the end of params.
std::string wordsIn(const std::vector<std::string>& words, std::vector<Param>& params) {
  std::string list;
  for (const auto& word : words) {
    list += list.empty() ? "?" : ", ?";
    params.emplace_back(word);
  }
  return "(" + list + ")";
}

// The rules as SQL over libraryTopicSelect()'s tables, as admits() judges a topic.
std::string rulesCondition(const CollectionRules& rules, bool inIDOrder, std::vector<Param>& params) {
  // A score shown to one decimal as 8 must pass "at least 8", whatever the rounding of the scale.
  constexpr double kSlack = 1e-9;
  const std::string outOfTen = kOutOfTen;
  std::string where;
  if (!rules.categoryIds.empty()) where += "AND k.pid IN " + wordsIn(rules.categoryIds, params) + " ";
  if (!rules.statuses.empty()) {
    // Read in the order of the topics, the status is looked up for each: as a condition on tr,
    // SQLite would read the tracking of that status first and sort it all.
    std::string status = inIDOrder
                             ? "(SELECT s.status FROM tracking s WHERE s.user_id = ?1 AND s.topic_id = t.id)"
                             : "tr.status";
    where += "AND " + status + " IN " + wordsIn(rules.statuses, params) + " ";
  }
  if (!rules.kinds.empty()) where += "AND k.kind IN " + wordsIn(rules.kinds, params) + " ";
  if (rules.rated == "rated") where += "AND " + outOfTen + " IS NOT NULL ";
  if (rules.rated == "unrated") where += "AND " + outOfTen + " IS NULL ";
  if (rules.minScore) {
    where += "AND " + outOfTen + " >= ? ";
    params.emplace_back(*rules.minScore - kSlack);
  }
  if (rules.maxScore) {
    where += "AND " + outOfTen + " <= ? ";
    params.emplace_back(*rules.maxScore + kSlack);
  }
  if (rules.experiencedYear) {
    where += "AND substr(COALESCE(lr.rated_on, ''), 1, 4) = ? ";
    params.emplace_back(fmt::format("{:04}", *rules.experiencedYear));
  }
  if (rules.finishedYear) {
    where += "AND substr(COALESCE(tr.finished_at, ''), 1, 4) = ? ";
    params.emplace_back(fmt::format("{:04}", *rules.finishedYear));
  }
  return where;
}

// The order in which the rules take topics in, as gather() sorts them (but for a random one).
std::string rulesOrder(const CollectionRules& rules) {
  if (rules.sort == "score_desc") return "ORDER BY COALESCE(" + std::string(kOutOfTen) + ", -1) DESC, t.id ";
  if (rules.sort == "recent")
    return "ORDER BY COALESCE(lr.rated_on, '') DESC, COALESCE(lr.rating_id, 0) DESC, t.id ";
  if (rules.sort == "random") return "";
  return "ORDER BY t.id ";
}

// The topics of the library that a smart collection's rules bring in (not those put in by hand,
// nor those taken out), the first ones first, at most the limit: gather() in SQL. ?1 the reader,
// ?2 the library, ?3 the collection. `countOnly` gives one row holding how many.
Result<std::vector<Row>> ruledRows(const Call& call, const CollectionRow& collection,
                                   const CollectionRules& rules, bool countOnly) {
  std::vector<Param> params{call.me().id, libraryIDOf(collection), collection.id};
  // The rules' own order is that of the topics' ids; a random one is made from all of them
  // (gather()), and a count needs none.
  bool inIDOrder = rules.sort.empty() && !countOnly;
  std::string sql =
      libraryTopicSelect(inIDOrder ? "CROSS JOIN" : "JOIN") + libraryCondition(collection) +
      "AND NOT EXISTS (SELECT 1 FROM collection_topics ct WHERE ct.collection_id = ?3 AND ct.topic_id = t.id "
      "AND ct.by_hand = 1) "
      "AND NOT EXISTS (SELECT 1 FROM collection_exclusions x WHERE x.collection_id = ?3 AND x.topic_id = "
      "t.id) " +
      rulesCondition(rules, inIDOrder, params) + (countOnly ? "" : rulesOrder(rules));
  // A random order is the shuffle of gather(), done on every topic the rules take in.
  bool limited = rules.limit && (rules.sort != "random" || countOnly);
  if (limited) {
    sql += "LIMIT ?";
    params.emplace_back(*rules.limit);
  }
  if (countOnly) sql = "SELECT COUNT(*) AS n FROM (" + sql + ")";
  return call.db.query(sql, params);
}

Result<std::vector<LibraryTopic>> ruledTopics(const Call& call, const CollectionRow& collection) {
  CollectionRules rules = storedRules(collection.rules);
  PLOVRIN_TRY(auto rows, ruledRows(call, collection, rules, false));
  std::vector<LibraryTopic> topics = libraryTopicsOf(rows);
  if (rules.sort == "random") return gather(rules, std::move(topics), collection.id);
  return topics;
}

}  // namespace

Result<std::vector<LibraryTopic>> libraryTopics(const Call& call, const CollectionRow& collection) {
  return readLibrary(call, collection, false);
}

Result<size_t> handPickedCount(const Call& call, const CollectionRow& collection) {
  // Counted by triggers, of topics alive in the library (derived_schema.h).
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT topics FROM collection_sizes WHERE collection_id = ? AND topic_library = ?",
                          {collection.id, topicLibraryOf(collection.ownerID, collection.spaceID)}));
  return static_cast<size_t>(row ? row->integer("topics") : 0);
}

Result<size_t> contentsCount(const Call& call, const CollectionRow& collection) {
  PLOVRIN_TRY(auto handPicked, handPickedCount(call, collection));
  if (!collection.isSmart) return handPicked;
  PLOVRIN_TRY(auto rows, ruledRows(call, collection, storedRules(collection.rules), true));
  return handPicked + static_cast<size_t>(rows.empty() ? 0 : rows.front().integer("n"));
}

Result<std::vector<CollectionEntry>> manualContents(const Call& call, const CollectionRow& collection) {
  // Those put in by hand, and those the rules bring in: the rest of the library is not read.
  PLOVRIN_TRY(auto byHand, readLibrary(call, collection, true));
  PLOVRIN_TRY(auto places, placesOf(call.db, collection.id));
  std::vector<CollectionEntry> placed;
  for (const auto& topic : byHand) placed.push_back(entryOf(topic, places));
  std::vector<CollectionEntry> unplaced;
  if (collection.isSmart) {
    PLOVRIN_TRY(auto ruled, ruledTopics(call, collection));
    for (const auto& topic : ruled) {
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
  for (int64_t topicID : topicIds) {
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO collection_topics (collection_id, topic_id, position, by_hand) VALUES (?, ?, ?, 0) "
        "ON CONFLICT (collection_id, topic_id) DO UPDATE SET position = excluded.position",
        {collection.id, topicID, position++}));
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
