// A collection's contents as one reader sees them: the topics put in by hand and, for a smart
// collection, those its rules bring in from the library (less those taken out), in the
// collection's order, each with its place in the tiers; and the tiers themselves. Contents are
// worked out on every read, so a view and a list count always agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/collections/collection_access.h"
#include "sandbox/collections/collection_rules.h"

namespace plovrin::sandbox {

struct TierRow {
  std::string key;
  std::string label;
  std::string color;
};

// The collection's tiers, top first.
Result<std::vector<TierRow>> tiersOf(Database& db, int64_t collectionID);

struct CollectionEntry {
  LibraryTopic topic;
  bool byHand = false;              // put in by hand; else brought in by the rules
  std::optional<int64_t> position;  // its stored place in the manual order
  std::optional<std::string> tierKey;
  int64_t tierPosition = 0;
};

// The topics of the collection's library with the caller's scores and statuses, oldest first.
Result<std::vector<LibraryTopic>> libraryTopics(const Call& call, const CollectionRow& collection);

// The contents in the manual order: topics with a stored place first, by that place, then the
// rest as the rules order them. Only the topics put in by hand and those the rules bring in are
// read: the rules are worked out in SQL.
Result<std::vector<CollectionEntry>> manualContents(const Call& call, const CollectionRow& collection);

// How many topics a hand-picked collection holds: those put in by hand that are still in its
// library, counted in an index. (A smart collection's count needs its rules: contentsCount().)
Result<size_t> handPickedCount(const Call& call, const CollectionRow& collection);

// How many topics the collection holds, as manualContents() would give them, counted in SQL.
Result<size_t> contentsCount(const Call& call, const CollectionRow& collection);

// The contents in the collection's order: the manual order, or by the caller's latest score out
// of 10 for the sort modes rating_desc and rating_asc (unrated topics last, in manual order).
Result<std::vector<CollectionEntry>> collectionContents(const Call& call, const CollectionRow& collection);

// Stores the manual order: each topic gets its index as its place. A rule-filled topic without
// a row gets one (by_hand 0), which stays only as long as the rules bring it in.
Status storeOrder(const Call& call, const CollectionRow& collection, const std::vector<int64_t>& topicIds);

// Gives every topic of the contents a row, in the present manual order, so that a place in a
// tier can be stored for it without moving anything.
Status keepPlaces(const Call& call, const CollectionRow& collection);

}  // namespace plovrin::sandbox
