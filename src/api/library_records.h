// The records of a user's library as the client gives them and `--json` prints them:
// categories with their scale and dimensions, topics, ratings, a topic's work and tracking, the
// groups of likely duplicates, and what a new rating or a changed topic sends.
//
// Member order is the JSON order. Optional members are absent or null on the wire and have no
// value here; those marked "left out when empty" are not written then, the others are written as
// null. Lists are written as [] when empty unless marked otherwise.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/record.h"

namespace plovrin::api {

// A weighted dimension of a category's scale (Story, Acting...).
struct Dimension {
  std::string ID;                          // "id"
  std::string Name;                        // "name"
  std::optional<std::string> Description;  // "description"
  int Weight = 0;                          // "weight", 1 to 10
};
PLOVRIN_DECLARE_RECORD(Dimension);

// A category as lists give it.
struct Category {
  std::string ID;                          // "id", such as films-k7qm2x
  std::string Name;                        // "name"
  std::optional<std::string> Description;  // "description", left out when empty
  std::string Icon;                        // "icon", left out when empty
  std::optional<std::string> Color;        // "color", left out when empty; such as #c2410c
  std::optional<std::string> Kind;         // "kind", left out when empty
  int TopicsCount = 0;                     // "topicsCount"
  int ScaleMin = 0;                        // "scaleMin"
  int ScaleMax = 0;                        // "scaleMax"
  std::string Visibility;                  // "visibility"
  std::string SpaceID;                     // "spaceId", left out when empty; set for a space's category
};
PLOVRIN_DECLARE_RECORD(Category);

// One category: the members of Category at the same JSON level, then its dimensions.
struct CategoryDetail : Category {
  std::vector<Dimension> Dimensions;  // "dimensions", [] when none
};
PLOVRIN_DECLARE_RECORD(CategoryDetail);

// A topic as lists give it (collections list these too).
struct Topic {
  std::string ID;                      // "id"
  std::string Name;                    // "name"
  std::string CategoryID;              // "categoryId"
  std::string CategoryName;            // "categoryName"
  std::optional<double> Rating;        // "rating": the latest score; null when not rated
  int ScaleMin = 0;                    // "scaleMin"
  int ScaleMax = 0;                    // "scaleMax"
  std::optional<std::string> Status;   // "status", left out when empty: the tracking status
  std::optional<std::string> TierKey;  // "tierKey", left out when empty: its tier in a collection
};
PLOVRIN_DECLARE_RECORD(Topic);

// The real-world title a topic is linked to.
struct Work {
  std::string ID;           // "id"
  std::string Kind;         // "kind": book, movie, tv, game, music, podcast or app
  std::string Title;        // "title"
  std::optional<int> Year;  // "year"
};
PLOVRIN_DECLARE_RECORD(Work);

// A topic's tracking status and progress.
struct Tracking {
  std::optional<std::string> Status;        // "status": planned, in_progress, finished, paused, dropped
  std::optional<double> ProgressCurrent;    // "progressCurrent"
  std::optional<double> ProgressTotal;      // "progressTotal"
  std::optional<std::string> ProgressUnit;  // "progressUnit": episode, page, chapter, hour, percent, item
  std::optional<std::string> StartedAt;     // "startedAt"
  std::optional<std::string> FinishedAt;    // "finishedAt"
};
PLOVRIN_DECLARE_RECORD(Tracking);

// A dimension's score within a rating.
struct DimensionScore {
  std::string ID;    // "id"
  std::string Name;  // "name"
  double Score = 0;  // "score"
};
PLOVRIN_DECLARE_RECORD(DimensionScore);

// One rating of a topic.
struct Rating {
  std::string ID;                            // "id"
  double Score = 0;                          // "score": the overall score
  std::optional<std::string> ExperiencedAt;  // "experiencedAt": "YYYY-MM-DD"
  std::optional<std::string> Notes;          // "notes"
  std::string UserName;                      // "userName", left out when empty
  std::vector<DimensionScore> Dimensions;    // "dimensions", left out when empty
};
PLOVRIN_DECLARE_RECORD(Rating);

// One topic with its scale, dimensions and the user's ratings.
struct TopicDetail {
  std::string ID;                         // "id"
  std::string Name;                       // "name"
  std::string Description;                // "description", left out when empty; trimmed
  std::string CategoryID;                 // "categoryId"
  std::string CategoryName;               // "categoryName", left out when empty
  int ScaleMin = 0;                       // "scaleMin"
  int ScaleMax = 0;                       // "scaleMax"
  std::string Visibility;                 // "visibility", left out when empty
  std::optional<std::string> CoverURL;    // "coverUrl", left out when empty
  std::optional<api::Work> Work;          // "work", left out when empty
  std::optional<api::Tracking> Tracking;  // "tracking", left out when empty
  std::string SpaceID;                    // "spaceId", left out when empty
  std::vector<Dimension> Dimensions;      // "dimensions", left out when empty
  bool CanRate = false;                   // "canRate": whether the user may rate it
  std::vector<Rating> Ratings;            // "ratings": newest first, [] when none
};
PLOVRIN_DECLARE_RECORD(TopicDetail);

// A topic offered for merging.
struct MergeCandidate {
  std::string ID;                // "id"
  std::string Name;              // "name"
  int RatingsCount = 0;          // "ratingsCount"
  bool LikelyDuplicate = false;  // "likelyDuplicate"
};
PLOVRIN_DECLARE_RECORD(MergeCandidate);

// Topics of a category that look entered twice, and why.
struct DuplicateGroup {
  std::string Reason;                  // "reason"
  std::vector<MergeCandidate> Topics;  // "topics"
};
PLOVRIN_DECLARE_RECORD(DuplicateGroup);

// The body of a new or changed topic: field name to a text, number, true/false, null or nested
// object. Keys: "name", "description", "visibility", "status", "rate_now" and the keys of
// RatingInput::body. Sent as JSON, or as form fields when a cover goes with it.
using TopicFields = std::map<std::string, JSON>;

// A rating to make or change; never sent as it is (see body).
struct RatingInput {
  double Score = 0;                          // the overall score
  std::optional<std::string> ExperiencedAt;  // "YYYY-MM-DD"
  std::string Notes;
  std::map<std::string, double> Dimensions;  // dimension id to score; empty when none given

  // The request body: "experienced_at" (the date or null), "notes" (null when only white space)
  // and either "overall_score" or, when dimension scores are given, "dimension_ratings" (the
  // service then works out the overall score from the dimensions' weights).
  TopicFields body() const;
};

}  // namespace plovrin::api
