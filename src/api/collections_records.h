// The records of collections as the client gives them and `--json` prints them: list items, one
// collection with its tiers and topics, and tiers with the places of topics in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/library_records.h"
#include "support/record.h"

namespace plovrin::api {

// A collection as lists give it.
struct Collection {
  std::string ID;          // "id"
  std::string Name;        // "name"
  int TopicsCount = 0;     // "topicsCount"
  bool IsSmart = false;    // "isSmart": filled by rules
  std::string Visibility;  // "visibility"
};
PLOVRIN_DECLARE_RECORD(Collection);

// One tier of a tier list; keys are unique within a collection and compared exactly.
struct Tier {
  std::string Key;    // "key"
  std::string Label;  // "label": shown in place of the key
  std::string Color;  // "color", such as "#a8a29e"
};
PLOVRIN_DECLARE_RECORD(Tier);

// One collection: the members of Collection at the same JSON level, then its contents.
struct CollectionDetail : Collection {
  std::string Description;    // "description", left out when empty
  std::string SortMode;       // "sortModeValue", left out when empty
  std::string DefaultView;    // "defaultView", left out when empty
  std::vector<Tier> Tiers;    // "tiers", top tier first; left out when empty
  std::vector<Topic> Topics;  // "topics", in the collection's order; [] when none
};
PLOVRIN_DECLARE_RECORD(CollectionDetail);

// A topic's place in a tier list.
struct TierAssignment {
  std::string TopicID;                 // "topic_id"
  std::optional<std::string> TierKey;  // "tier_key": null puts the topic in no tier
  int Sorting = 0;                     // "tier_sorting": position within the tier, from 0
};
PLOVRIN_DECLARE_RECORD(TierAssignment);

}  // namespace plovrin::api
