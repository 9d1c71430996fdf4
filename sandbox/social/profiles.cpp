// Profiles: who someone is, how the caller stands to them, and what of their own library the
// caller may see (categories and collections seen by everyone, or by friends for friends; one's
// own profile shows what friends see), with counts, recent ratings and the best of them.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/social/people.h"
#include "sandbox/social/seen_ratings.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kRecentRatings = 10;
constexpr size_t kShowcase = 5;

// The score stays on the scale it was given on, with scaleMax beside it: 4.5 with a scaleMax of 5,
// not 9.
JSON profileRatingJSON(const SeenRating& rating) {
  return JSON{{"id", rating.pid},
              {"topic", rating.topicName},
              {"topicId", rating.topicPid},
              {"categoryId", rating.categoryPid},
              {"category", rating.categoryName},
              {"score", scoreJSON(rating.score)},
              {"scaleMax", rating.scale.max},
              {"experiencedAt", optionalText(rating.experiencedAt)}};
}

// Categories (or collections) of the owner's own library that the profile shows the viewer.
Result<JSON> publicListsJSON(const Call& call, int64_t ownerID, bool collections) {
  // Both variants stop at an open AND that kProfileShowsCategory completes, and both call the
  // listed table c so that the one condition fits either. Parameter 1 is the viewer and 2 the
  // owner. A category's n counts live topics that pass kProfileShows; a collection's n counts live
  // topics with by_hand = 1.
  std::string sql = collections
                        ? "SELECT c.pid, c.name, (SELECT COUNT(*) FROM collection_topics ct JOIN topics t ON "
                          "t.id = ct.topic_id "
                          "WHERE ct.collection_id = c.id AND ct.by_hand = 1 AND t.deleted_at IS NULL) AS n "
                          "FROM collections c WHERE c.deleted_at IS NULL AND c.owner_id = ?2 AND "
                        : "SELECT c.pid, c.name, (SELECT COUNT(*) FROM topics t WHERE t.category_id = c.id "
                          "AND t.deleted_at IS "
                          "NULL AND " +
                              std::string(kProfileShows) +
                              ") AS n FROM categories c WHERE c.deleted_at IS NULL AND c.owner_id = ?2 AND ";
  PLOVRIN_TRY(auto rows,
              call.db.query(sql + kProfileShowsCategory + " ORDER BY c.id", {call.me().id, ownerID}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    list.push_back(
        JSON{{"id", row.text("pid")}, {"name", row.text("name")}, {"topicsCount", row.integer("n")}});
  }
  return list;
}

// Used on categories, where it gives a true number of topics because a topic has one category_id.
// Collections can share a topic, so the same sum over them could count it twice.
int64_t sumOfCounts(const JSON& lists) {
  int64_t total = 0;
  for (const auto& item : lists) total += item["topicsCount"].get<int64_t>();
  return total;
}

// Resolves the person first, so an unknown username ends in a 404 before anything else is read.
// The lists and ratings are then fetched for the pair of viewer and owner, and the counts, recent
// ratings and showcase are all derived from those results.
Result<Reply> showProfile(Call& call) {
  PLOVRIN_TRY(auto person, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto row, call.db.one("SELECT bio, created_at FROM users WHERE id = ?", {person.id}));
  PLOVRIN_TRY(auto state, relationshipOf(call.db, call.me().id, person.id));
  bool own = state == "self";
  PLOVRIN_TRY(auto categories, publicListsJSON(call, person.id, false));
  PLOVRIN_TRY(auto collections, publicListsJSON(call, person.id, true));
  PLOVRIN_TRY(auto ratings, ratingsSeen(call.db, call.me().id, person.id, RatingScope::profile));

  JSON recent = JSON::array();
  // Takes the front of the list as ratingsSeen ordered it, so the newest-first order has to come
  // from there.
  for (size_t i = 0; i < ratings.size() && i < kRecentRatings; ++i)
    recent.push_back(profileRatingJSON(ratings[i]));
  auto best = latestOfEachTopic(ratings);
  // Scores are compared out of ten because categories use different scales: 90 of 100 must not
  // beat 10 of 10 for being the larger number. The sort is stable, so equal scores keep the order
  // they came in.
  std::stable_sort(best.begin(), best.end(),
                   [](const SeenRating& a, const SeenRating& b) { return a.outOfTen() > b.outOfTen(); });
  JSON showcase = JSON::array();
  for (size_t i = 0; i < best.size() && i < kShowcase; ++i) showcase.push_back(profileRatingJSON(best[i]));

  JSON user = personJSON(person);
  user["bio"] = optionalText(row->optText("bio"));
  user["location"] = nullptr;
  user["website"] = nullptr;
  user["joinedAt"] = isoTime(row->integer("created_at"));
  // Built before the reply moves categories and collections away, since their sizes are needed
  // here. The ratings figure is the full count the viewer may see, while recentRatings stops at
  // ten: 25 ratings give 25 here and 10 there.
  JSON stats{{"categories", categories.size()},
             {"topics", sumOfCounts(categories)},
             {"ratings", ratings.size()},
             {"collections", collections.size()}};
  // On one's own profile connectionStatus is null, not "self", and canCompareTaste is false.
  return jsonReply(JSON{{"profile", JSON{{"user", std::move(user)},
                                         {"isOwnProfile", own},
                                         {"connectionStatus", own ? JSON(nullptr) : JSON(state)},
                                         {"canCompareTaste", !own},
                                         {"stats", std::move(stats)},
                                         {"publicCategories", std::move(categories)},
                                         {"publicCollections", std::move(collections)},
                                         {"recentRatings", std::move(recent)},
                                         {"showcase", std::move(showcase)}}}});
}

}  // namespace

void addProfileRoutes(Router& router) {
  router.add("GET", "/v1/profiles/{username}", Access::signedIn, showProfile);
}

}  // namespace plovrin::sandbox
