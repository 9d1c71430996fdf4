// Ratings: judging a rating body against a category's scale and dimensions, and saving it.
// Used by the rating routes and by adding a topic that is rated at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

struct RatingValues {
  double score = 0;  // the overall score; the weighted average when scored by dimensions
  std::optional<std::string> experiencedAt;
  std::optional<std::string> notes;
  std::vector<std::pair<int64_t, double>> dimensionScores;  // dimension row id, score
};

// Reads "overall_score" or "dimension_ratings", "experienced_at" and "notes" from the body;
// what does not fit goes to problems under the body's keys ("dimension_ratings.<id>").
std::optional<RatingValues> readRating(const JSON& body, const CategoryRow& category,
                                       const std::vector<DimensionRow>& dimensions, Problems& problems);

// Saves a new rating of the caller and its entry in the topic's notes; the new row id.
Result<int64_t> addRating(const Call& call, const TopicRow& topic, const RatingValues& values);

}  // namespace plovrin::sandbox
