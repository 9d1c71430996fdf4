// The records of tracking across the library: an item of the tracking queue and what a
// progress change sends. (A topic's own tracking is Tracking, in library_records.h.)
#pragma once

#include <optional>
#include <string>

#include "api/library_records.h"
#include "support/record.h"

namespace plovrin::api {

// An item of the tracking queue.
struct TrackedTopic {
  std::string ID;                        // "id"
  std::string Name;                      // "name"
  std::string CategoryID;                // "categoryId"
  std::string CategoryName;              // "categoryName"
  std::optional<std::string> Kind;       // "kind": book, movie, tv, game, music, podcast, app
  std::optional<std::string> SpaceID;    // "spaceId"
  std::optional<std::string> SpaceName;  // "spaceName"
  std::optional<double> Rating;          // "rating": the latest score
  int ScaleMax = 0;                      // "scaleMax"
  api::Tracking Tracking;                // "tracking": always there, possibly with nothing set
  std::optional<std::string> UpdatedAt;  // "updatedAt"
};
PLOVRIN_DECLARE_RECORD(TrackedTopic);

// The body of a progress change; only the members with a value are sent.
struct ProgressInput {
  std::optional<double> Current;    // "current"
  std::optional<double> Total;      // "total"
  std::optional<std::string> Unit;  // "unit": episode, page, chapter, hour, percent, item
};
PLOVRIN_DECLARE_RECORD(ProgressInput);

}  // namespace plovrin::api
