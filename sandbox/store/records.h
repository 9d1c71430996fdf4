// The library's records as the service sends them: categories with their scales and
// dimensions, topics with the caller's ratings and tracking, and ratings with their dimension
// scores. Member names are the ones the program decodes (camelCase).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// A score as JSON: 8 rather than 8.0 when it is whole.
JSON scoreJSON(double score);
JSON optionalText(const std::optional<std::string>& text);

struct DimensionRow {
  int64_t id = 0;
  std::string pid;
  std::string name;
  std::optional<std::string> description;
  int weight = 1;
};

// The dimensions on a category's scale, in their order.
Result<std::vector<DimensionRow>> dimensionsOf(Database& db, int64_t categoryID);
JSON dimensionJSON(const DimensionRow& dimension);

// A category as lists give it.
JSON categoryJSON(const CategoryRow& category);
// A category with its dimensions.
Result<JSON> categoryDetailJSON(Database& db, const CategoryRow& category);

// Orders a topic's ratings newest first: by the date experienced (undated ones by the day they
// were made), then the later made first. `r` is the ratings table's alias.
extern const char* const kNewestRatingsFirst;

Result<JSON> ratingJSON(Database& db, int64_t ratingID);
// The user's ratings of a topic, newest first.
Result<JSON> ratingsJSON(Database& db, int64_t topicID, int64_t userID);
// The user's newest score of a topic.
Result<std::optional<double>> latestScore(Database& db, int64_t topicID, int64_t userID);

// The user's tracking of a topic, or null.
Result<JSON> trackingJSON(Database& db, int64_t userID, int64_t topicID);
// The same from a row holding the tracking table's columns.
JSON trackingJSONOf(const Row& row);
// The user's tracking status of a topic, or "".
Result<std::string> statusOf(Database& db, int64_t userID, int64_t topicID);

// Where a topic's cover is served, or "" when it has none.
Result<std::string> coverURL(const Call& call, int64_t topicID);

// A topic with everything the caller has of it: ratings, tracking, scale and dimensions.
Result<JSON> topicJSON(const Call& call, const CategoryRow& category, const TopicRow& topic);
// The reply to reading one topic: {"category", "space" (in a space only), "data", "canRate"}.
Result<JSON> topicReply(const Call& call, const CategoryRow& category, const TopicRow& topic);
// A topic as lists give it, with the caller's latest score and status.
Result<JSON> topicListJSON(const Call& call, const CategoryRow& category, const TopicRow& topic);
// The same from what a list read of it: the score and status ("" for none) are the caller's.
JSON topicListItemJSON(const CategoryRow& category, const std::string& pid, const std::string& name,
                       const std::optional<double>& score, const std::string& status);

}  // namespace plovrin::sandbox
