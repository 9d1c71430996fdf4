/*
 * Settles in SQL which ratings a viewer may see and turns the rows found into SeenRating values.
 * The rules are text conditions put together from macros; in each of them ?1 is the viewer, and
 * the query around them must use the aliases r, t, c and s that they name. ratingsSeen lists one
 * person's ratings under either the profile rule or the wider viewer rule, while ratingSeen looks
 * up a single one under the viewer rule. Both extend the same select, and latestOfEachTopic can
 * then thin a list sorted newest first.
 */
#include "sandbox/social/seen_ratings.h"

#include <set>

#include "sandbox/server/clock.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

// A visibility of friends reaches the owner's friends; on one's own profile it counts too, so
// that the profile shows a user what their friends see of them.
#define PLOVRIN_FRIEND_OF_OWNER                                                                     \
  "(c.owner_id = ?1 OR EXISTS (SELECT 1 FROM friendships f WHERE f.user_id = ?1 AND f.friend_id = " \
  "c.owner_id))"
// A category in a space does not pass this rule, whatever its visibility.
#define PLOVRIN_CATEGORY_SHOWN                                                       \
  "(c.space_id IS NULL AND (c.visibility = 'everyone' OR (c.visibility = 'friends' " \
  "AND " PLOVRIN_FRIEND_OF_OWNER ")))"
#define PLOVRIN_TOPIC_SHOWN \
  "(t.visibility = 'everyone' OR (t.visibility = 'friends' AND " PLOVRIN_FRIEND_OF_OWNER "))"

const char* const kProfileShowsCategory = PLOVRIN_CATEGORY_SHOWN;
// Category and topic must both allow it: a topic for friends in a category for everyone is shown
// to friends only.
const char* const kProfileShows = "(" PLOVRIN_CATEGORY_SHOWN " AND " PLOVRIN_TOPIC_SHOWN ")";

// Three ways in: one's own rating, membership of the category's space while that is not deleted,
// or the profile rule. For members the visibility of category and topic plays no part.
const char* const kRatingSeenByViewer =
    "(r.user_id = ?1 OR (c.space_id IS NOT NULL AND s.deleted_at IS NULL AND EXISTS (SELECT 1 FROM "
    "space_members m WHERE m.space_id = c.space_id AND m.user_id = ?1)) OR "
    "(" PLOVRIN_CATEGORY_SHOWN " AND " PLOVRIN_TOPIC_SHOWN "))";

#undef PLOVRIN_TOPIC_SHOWN
#undef PLOVRIN_CATEGORY_SHOWN
#undef PLOVRIN_FRIEND_OF_OWNER

namespace {

// LEFT JOIN keeps ratings whose category has no space. The text ends inside its WHERE, so
// additions start with AND.
constexpr const char* kSeenRatingSelect =
    "SELECT r.id, r.pid, r.user_id, r.score, r.experienced_at, r.created_at, t.id AS topic_id, "
    "t.pid AS topic_pid, t.name AS topic_name, t.description AS topic_description, c.id AS category_id, "
    "c.pid AS category_pid, c.name AS category_name, c.kind, c.space_id, c.scale_min, c.scale_max "
    "FROM ratings r JOIN topics t ON t.id = r.topic_id JOIN categories c ON c.id = t.category_id "
    "LEFT JOIN spaces s ON s.id = c.space_id "
    "WHERE r.deleted_at IS NULL AND t.deleted_at IS NULL AND c.deleted_at IS NULL ";

SeenRating seenRatingOf(const Row& row) {
  SeenRating r;
  r.id = row.integer("id");
  r.pid = row.text("pid");
  r.userID = row.integer("user_id");
  r.topicID = row.integer("topic_id");
  r.topicPid = row.text("topic_pid");
  r.topicName = row.text("topic_name");
  r.topicDescription = row.optText("topic_description");
  r.categoryID = row.integer("category_id");
  r.categoryPid = row.text("category_pid");
  r.categoryName = row.text("category_name");
  r.kind = row.optText("kind");
  r.spaceID = row.optInteger("space_id");
  r.scale = Scale{static_cast<int>(row.integer("scale_min")), static_cast<int>(row.integer("scale_max"))};
  r.score = row.real("score");
  r.experiencedAt = row.optText("experienced_at");
  r.createdAt = row.integer("created_at");
  return r;
}

}  // namespace

// A 4 on a scale up to 5 gives 4 / 5 * 10 = 8. The lower end is not subtracted, so a 1 gives 2.
double SeenRating::outOfTen() const { return scale.max > 0 ? score / scale.max * 10 : score; }

std::string SeenRating::day() const { return experiencedAt ? *experiencedAt : dateOf(createdAt); }

Result<std::vector<SeenRating>> ratingsSeen(Database& db, int64_t viewerID, int64_t ownerID,
                                            RatingScope scope) {
  std::string rule = scope == RatingScope::profile ? kProfileShows : kRatingSeenByViewer;
  // The values are bound in the order viewer, owner.
  PLOVRIN_TRY(auto rows, db.query(std::string(kSeenRatingSelect) + "AND r.user_id = ?2 AND " + rule + " " +
                                      kNewestRatingsFirst,
                                  {viewerID, ownerID}));
  std::vector<SeenRating> ratings;
  for (const auto& row : rows) ratings.push_back(seenRatingOf(row));
  return ratings;
}

Result<std::optional<SeenRating>> ratingSeen(Database& db, int64_t viewerID, const std::string& pid) {
  PLOVRIN_TRY(auto row, db.one(std::string(kSeenRatingSelect) + "AND r.pid = ?2 AND " + kRatingSeenByViewer,
                               {viewerID, pid}));
  if (!row) return std::optional<SeenRating>();
  return std::optional<SeenRating>(seenRatingOf(*row));
}

std::vector<SeenRating> latestOfEachTopic(const std::vector<SeenRating>& newestFirst) {
  std::set<int64_t> seen;
  std::vector<SeenRating> latest;
  for (const auto& rating : newestFirst) {
    // insert reports true only for a topic not met before, so the first rating of each is kept:
    // topics 7, 9, 7 leave the first 7 and the 9.
    if (seen.insert(rating.topicID).second) latest.push_back(rating);
  }
  return latest;
}

}  // namespace plovrin::sandbox
