// A collection's tier list: replacing its tiers, placing topics in them, and filling them from
// the caller's latest scores.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "sandbox/collections/collection_contents.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A key may have at most 20 and a label at most 60, so a valid key copied in for a blank label
// fits the label limit too.
constexpr size_t kTierLimit = 20;
constexpr size_t kTierKeyLimit = 20;
constexpr size_t kTierLabelLimit = 60;
constexpr const char* kTierColor = "#a8a29e";

// The tiers a collection gets when it is filled without tiers of its own. Each takes the
// scores out of 10 from its floor up; scores lean high, so the bands are narrow at the top.
struct DefaultTier {
  const char* key;
  const char* label;
  const char* color;
  double floor;
};
// seedTiers walks this list from the front and stops at the first floor a score reaches, so the
// floors must fall from entry to entry. The last floor of 0 catches the low scores.
constexpr DefaultTier kDefaultTiers[] = {
    {"S", "Superb", "#c2410c", 9}, {"A", "Great", "#d97706", 8}, {"B", "Good", "#65a30d", 7},
    {"C", "Fine", "#0891b2", 5},   {"D", "Weak", kTierColor, 0},
};

// What the three handlers start from. seedTiers also adds the default tiers to this copy, so later
// steps see the same list as the database.
struct TieredCollection {
  CollectionRow collection;
  std::vector<TierRow> tiers;
};

// Looks the collection up as the caller sees it, then tests the right to change it, and only then
// reads the tiers. The id is used before the collection is moved into the result.
Result<TieredCollection> tieredCollection(const Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  PLOVRIN_CHECK(mayChangeCollection(call, collection));
  PLOVRIN_TRY(auto tiers, tiersOf(call.db, collection.id));
  return TieredCollection{std::move(collection), std::move(tiers)};
}

// Gives the same null for a missing member and for something that is not an object, so callers
// need a single null test. The result refers into the object passed in, which must outlive it.
const JSON& memberOf(const JSON& object, const std::string& key) {
  static const JSON none;
  return object.is_object() && object.contains(key) ? object.at(key) : none;
}

bool hasTierKey(const std::vector<TierRow>& tiers, const std::string& key) {
  return std::any_of(tiers.begin(), tiers.end(), [&](const TierRow& tier) { return tier.key == key; });
}

// Reads one tier and adds what is wrong with it to the problems. A tier with a bad value is still
// returned, so that a later tier repeating its key is reported in the same answer; only a wrong
// kind of value gives nothing.
std::optional<TierRow> readTier(const JSON& item, const std::string& at, const std::vector<TierRow>& earlier,
                                Problems& problems) {
  if (!item.is_object()) {
    problems.add(at, "Each tier must be an object with a key, a label and a colour.");
    return std::nullopt;
  }
  bool wrongKind = false;
  auto text = [&](const char* key) -> std::string {
    const JSON& value = memberOf(item, key);
    if (value.is_null()) return "";
    if (!value.is_string()) {
      problems.add(fmt::format("{}.{}", at, key), fmt::format("A tier's {} must be text.", key));
      wrongKind = true;
      return "";
    }
    return value.get<std::string>();
  };
  // Braces evaluate from left to right, so wrong kinds are reported in the order key, label,
  // color.
  TierRow tier{text("key"), text("label"), text("color")};
  if (wrongKind) return std::nullopt;
  // Keys are compared exactly, so they are kept exactly; only a blank one is refused.
  if (trimmed(tier.key).empty()) {
    problems.add(at + ".key", "Each tier needs a key.");
  } else if (tier.key.size() > kTierKeyLimit) {
    problems.add(at + ".key", fmt::format("A tier's key may be at most {} characters.", kTierKeyLimit));
  } else if (hasTierKey(earlier, tier.key)) {
    problems.add(at + ".key", fmt::format("Two tiers have the key {}.", tier.key));
  }
  // The label falls back to the key as given, even one refused above: a key of 70 without a label
  // is reported under both .key and .label.
  if (trimmed(tier.label).empty()) tier.label = tier.key;
  if (tier.label.size() > kTierLabelLimit) {
    problems.add(at + ".label", fmt::format("A tier's label may be at most {} characters.", kTierLabelLimit));
  }
  if (trimmed(tier.color).empty()) tier.color = kTierColor;
  if (!isHexColor(tier.color)) problems.add(at + ".color", "A tier's color must look like #c2410c.");
  return tier;
}

// Replaces the whole list, numbering the tiers from 0 in the order given. Topics are tied to a
// tier by its key alone, so a new label or color keeps them in place, while a changed key drops
// them. With an empty list the last statement clears each placed topic.
Status saveTiers(const Call& call, const CollectionRow& collection, const std::vector<TierRow>& tiers) {
  PLOVRIN_CHECK(call.db.exec("DELETE FROM collection_tiers WHERE collection_id = ?", {collection.id}));
  int position = 0;
  for (const auto& tier : tiers) {
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO collection_tiers (collection_id, key, label, color, position) VALUES (?, ?, ?, ?, ?)",
        {collection.id, tier.key, tier.label, tier.color, position++}));
  }
  // A topic in a tier that is gone loses its place there.
  return call.db.exec(
      "UPDATE collection_topics SET tier_key = NULL, tier_position = 0 WHERE collection_id = ? AND "
      "tier_key IS NOT NULL AND tier_key NOT IN (SELECT key FROM collection_tiers WHERE collection_id = ?)",
      {collection.id, collection.id});
}

// Takes the full new list, not a change to the old one: a tier left out is removed, and an empty
// list removes them all.
Result<Reply> setTiers(Call& call) {
  PLOVRIN_TRY(auto target, tieredCollection(call));
  const JSON& given = memberOf(call.body, "tiers");
  if (!given.is_array()) return fieldError("tiers", "The tiers must be a list, top tier first.");
  if (given.size() > kTierLimit) {
    return fieldError("tiers", fmt::format("A collection has at most {} tiers.", kTierLimit));
  }
  Problems problems;
  std::vector<TierRow> tiers;
  for (size_t i = 0; i < given.size(); ++i) {
    if (auto tier = readTier(given[i], fmt::format("tiers.{}", i), tiers, problems)) tiers.push_back(*tier);
  }
  // Nothing is written until the whole list has been read, so one bad tier leaves the stored tiers
  // as they were.
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_CHECK(saveTiers(call, target.collection, tiers));
  return jsonReply(JSON{{"message", fmt::format("{} has {} tier{} now.", target.collection.name, tiers.size(),
                                                tiers.size() == 1 ? "" : "s")}});
}

// Where one topic goes. Without a tier key the topic leaves its tier, and its position is stored
// as 0 whatever is set here.
struct Placement {
  int64_t topicID;
  std::optional<std::string> tierKey;
  int64_t position;
};

// Shared by assigning and seeding. Topics not named in the placements are not touched by its
// updates, and when a topic is named twice the later placement stands.
Status storePlacements(const Call& call, const CollectionRow& collection,
                       const std::vector<Placement>& placements) {
  PLOVRIN_CHECK(keepPlaces(call, collection));
  for (const auto& placement : placements) {
    PLOVRIN_CHECK(call.db.exec(
        "UPDATE collection_topics SET tier_key = ?, tier_position = ? WHERE collection_id = ? AND topic_id = "
        "?",
        {placement.tierKey, placement.tierKey ? placement.position : 0, collection.id, placement.topicID}));
  }
  // Runs for an empty list of placements as well, so a call that moves nothing still renews the
  // time.
  return call.db.exec("UPDATE collections SET updated_at = ? WHERE id = ?", {call.now, collection.id});
}

// Moves the topics named in the body and leaves the others alone. All assignments are checked
// before the first is stored, so a single problem stops the lot.
Result<Reply> assignTiers(Call& call) {
  PLOVRIN_TRY(auto target, tieredCollection(call));
  const JSON& given = memberOf(call.body, "assignments");
  if (!given.is_array()) return fieldError("assignments", "The assignments must be a list.");
  PLOVRIN_TRY(auto entries, manualContents(call, target.collection));
  Problems problems;
  std::vector<Placement> placements;
  for (size_t i = 0; i < given.size(); ++i) {
    std::string at = fmt::format("assignments.{}", i);
    const JSON& item = given[i];
    if (!item.is_object()) {
      problems.add(at, "Each assignment must be an object with a topic_id and a tier_key.");
      continue;
    }
    const JSON& topicID = memberOf(item, "topic_id");
    // An id that is not text matches no entry, which keeps get from being called on the wrong
    // kind. The end iterator then stands for both failures, told apart in the message below.
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const CollectionEntry& e) {
      return topicID.is_string() && e.topic.pid == topicID.get<std::string>();
    });
    if (entry == entries.end()) {
      problems.add(at + ".topic_id", topicID.is_string()
                                         ? fmt::format("There is no topic {} in {}.",
                                                       topicID.get<std::string>(), target.collection.name)
                                         : "The topic id must be text.");
    }
    const JSON& tierKey = memberOf(item, "tier_key");
    std::optional<std::string> key;
    // A missing tier_key reads as null and leaves the key unset, which takes the topic out of its
    // tier.
    if (tierKey.is_string()) {
      key = tierKey.get<std::string>();
      if (!hasTierKey(target.tiers, *key)) {
        problems.add(at + ".tier_key", fmt::format("{} has no tier {}.", target.collection.name, *key));
      }
    } else if (!tierKey.is_null()) {
      problems.add(at + ".tier_key", "The tier key must be text, or null for no tier.");
    }
    // Without a tier_sorting the index in the whole list serves as position. If items 0 and 2 go
    // to S and item 1 to A, S holds 0 and 2: a gap, but the order given.
    int64_t position = static_cast<int64_t>(i);
    if (const JSON& sorting = memberOf(item, "tier_sorting"); !sorting.is_null()) {
      auto number = numberOf(sorting);
      // The empty test must come first, as the others read the number. 3.0 passes and 2.5 does
      // not; the upper bound also keeps the cast below in range.
      if (!number || *number != std::floor(*number) || *number < 0 || *number > 1e6) {
        problems.add(at + ".tier_sorting", "The tier sorting is a whole number from 0.");
      } else {
        position = static_cast<int64_t>(*number);
      }
    }
    if (entry != entries.end()) placements.push_back(Placement{entry->topic.id, key, position});
  }
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_CHECK(storePlacements(call, target.collection, placements));
  return jsonReply(JSON{{"message", fmt::format("Placed {} topic{} in {}.", placements.size(),
                                                placements.size() == 1 ? "" : "s", target.collection.name)}});
}

// Fills tiers from scores without moving topics that already have a tier. Topics with neither a
// tier nor a score stay unplaced.
Result<Reply> seedTiers(Call& call) {
  PLOVRIN_TRY(auto target, tieredCollection(call));
  std::vector<double> floors;
  bool made = target.tiers.empty();
  if (made) {
    for (const auto& tier : kDefaultTiers) {
      target.tiers.push_back(TierRow{tier.key, tier.label, tier.color});
      floors.push_back(tier.floor);
    }
    PLOVRIN_CHECK(saveTiers(call, target.collection, target.tiers));
  } else {
    // Tiers of the collection's own split the scores out of 10 into equal bands, top first.
    double count = static_cast<double>(target.tiers.size());
    // Four tiers get the floors 7.5, 5, 2.5 and 0; a single tier gets 0. floors and target.tiers
    // must keep the same order, as one index serves both below.
    for (size_t i = 0; i < target.tiers.size(); ++i) floors.push_back(10 * (count - 1 - i) / count);
  }

  PLOVRIN_TRY(auto entries, manualContents(call, target.collection));
  // Topics already in a tier keep their place; the others join the end of their tier.
  std::map<std::string, int64_t> nextInTier;
  std::vector<std::pair<double, int64_t>> unplaced;  // score out of 10, topic
  for (const auto& entry : entries) {
    if (entry.tierKey && hasTierKey(target.tiers, *entry.tierKey)) {
      // A new entry starts at 0. With topics at positions 0 and 4 this ends at 5, so newcomers
      // land after the last one even across gaps.
      int64_t& next = nextInTier[*entry.tierKey];
      next = std::max(next, entry.tierPosition + 1);
    } else if (auto score = entry.topic.outOfTen()) {
      // A topic whose tier key matches no tier of the collection also comes here and is placed
      // afresh.
      unplaced.emplace_back(*score, entry.topic.id);
    }
  }
  // Best first, because positions are handed out in this order. The sort is stable, so equal
  // scores keep the order of the entries.
  std::stable_sort(unplaced.begin(), unplaced.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Placement> placements;
  for (const auto& [score, topicID] : unplaced) {
    // With the default tiers 7.4 is below 9 and 8 but not 7, so it stops at index 2, B. The small
    // tolerance lets a score that rounding left just under a floor still count, and the last tier
    // takes whatever remains.
    size_t tier = 0;
    while (tier + 1 < floors.size() && score < floors[tier] - 1e-9) ++tier;
    const std::string& key = target.tiers[tier].key;
    placements.push_back(Placement{topicID, key, nextInTier[key]++});
  }
  PLOVRIN_CHECK(storePlacements(call, target.collection, placements));
  PLOVRIN_CHECK(call.db.exec("UPDATE collections SET layout = 'tiers' WHERE id = ?", {target.collection.id}));
  std::string message = fmt::format("Placed {} topic{} by your latest scores.", placements.size(),
                                    placements.size() == 1 ? "" : "s");
  // These names are written out by hand and must change along with kDefaultTiers.
  if (made) message = "Made the tiers S, A, B, C and D. " + message;
  return jsonReply(JSON{{"message", message}});
}

}  // namespace

// Access::signedIn says nothing about the collection itself; the handlers get that check from
// tieredCollection, and a new route that changes tiers needs it as well.
void addTierRoutes(Router& router) {
  router.add("PUT", "/v1/collections/{collection}/tiers", Access::signedIn, setTiers);
  router.add("PUT", "/v1/collections/{collection}/tiers/assignments", Access::signedIn, assignTiers);
  router.add("POST", "/v1/collections/{collection}/tiers/seed", Access::signedIn, seedTiers);
}

}  // namespace plovrin::sandbox
