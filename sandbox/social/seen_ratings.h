// Whose ratings a user may see. One's own, all of them; a space's, for its members; those of
// someone's own library when both the category and the topic are seen by everyone, or by
// friends and the two are friends. Profiles, comparisons, reactions and the feed all read
// ratings through these rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/rules.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct SeenRating {
  int64_t id = 0;
  std::string pid;
  int64_t userID = 0;
  int64_t topicID = 0;
  std::string topicPid;
  std::string topicName;
  std::optional<std::string> topicDescription;
  int64_t categoryID = 0;
  std::string categoryPid;
  std::string categoryName;
  std::optional<std::string> kind;
  std::optional<int64_t> spaceID;
  Scale scale;
  double score = 0;
  std::optional<std::string> experiencedAt;
  int64_t createdAt = 0;

  // The score with the top of its scale as 10: 85 of 0-100 is 8.5, 8 of 1-10 is 8.
  double outOfTen() const;
  // The day it was experienced, or else the day it was made: YYYY-MM-DD.
  std::string day() const;
};

enum class RatingScope {
  profile,     // the owner's own library, as a profile shows it: one's own as friends see it
  everything,  // also the spaces that the viewer shares with the owner
};

// The owner's ratings that the viewer may see, newest first.
Result<std::vector<SeenRating>> ratingsSeen(Database& db, int64_t viewerID, int64_t ownerID,
                                            RatingScope scope);

// Anyone's rating with this id, when the viewer may see it.
Result<std::optional<SeenRating>> ratingSeen(Database& db, int64_t viewerID, const std::string& pid);

// The newest rating of each topic, from a list that is newest first.
std::vector<SeenRating> latestOfEachTopic(const std::vector<SeenRating>& newestFirst);

// The part of a WHERE clause that lets the viewer (?1) see a rating `r` of topic `t` in category
// `c` of space `s` (joined by a LEFT JOIN).
extern const char* const kRatingSeenByViewer;
// The same for a topic `t` in a category `c` of a user's own library, as a profile shows it.
extern const char* const kProfileShows;
// The same for the category `c` alone (also for a collection aliased `c`).
extern const char* const kProfileShowsCategory;

}  // namespace plovrin::sandbox
