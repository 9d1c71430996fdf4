/*
 * Judges stored scores against the scale their category has now, and turns the first that does not
 * fit into a field error. Both entry points share one query and differ in the column that picks
 * the ratings: the rating's own id, or its topic. Ratings are taken by id, and within each the
 * dimension scores come before the overall one, so that order decides which error is told. Nothing
 * is written here.
 */
#include "sandbox/library_upkeep/restored_scores.h"

#include <fmt/format.h>

#include "sandbox/library/rules.h"
#include "sandbox/server/refusal.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

std::string restoredScoreText(double score) { return scoreJSON(score).dump(); }

// The ratings in use where `column` is `id`, each judged as a rating write would judge it: its
// dimension scores when it has them, then its overall score.
Status checkRestoredRatingsWhere(Database& db, const char* column, int64_t id) {
  // The column is put into the SQL text because a name cannot be bound as a parameter; it must
  // stay a literal of the callers below, while the id is bound. Ratings with deleted_at set are
  // passed over, so a caller has to clear that mark first: with no row found, the result is ok.
  PLOVRIN_TRY(auto ratings,
              db.query(fmt::format("SELECT r.id, r.score, t.name AS topic_name, c.scale_min, c.scale_max "
                                   "FROM ratings r JOIN topics t ON t.id = r.topic_id "
                                   "JOIN categories c ON c.id = t.category_id "
                                   "WHERE {} = ? AND r.deleted_at IS NULL ORDER BY r.id",
                                   column),
                       {id}));
  for (const auto& rating : ratings) {
    Scale scale{static_cast<int>(rating.integer("scale_min")), static_cast<int>(rating.integer("scale_max"))};
    std::string topic = rating.text("topic_name");
    PLOVRIN_TRY(auto scores, db.query("SELECT d.pid, d.name, s.score FROM rating_scores s "
                                      "JOIN dimensions d ON d.id = s.dimension_id WHERE s.rating_id = ? "
                                      "ORDER BY d.position, d.id",
                                      {rating.integer("id")}));
    for (const auto& score : scores) {
      std::string what = fmt::format("The {} score of {} given to {}", score.text("name"),
                                     restoredScoreText(score.real("score")), topic);
      if (auto problem = scoreProblem(scale, score.real("score"), what)) {
        // The field ends in the dimension's pid, which tells the client which of several scores
        // was refused.
        return fieldError("dimension_ratings." + score.text("pid"), *problem);
      }
    }
    std::string what =
        fmt::format("The rating of {} given to {}", restoredScoreText(rating.real("score")), topic);
    if (auto problem = scoreProblem(scale, rating.real("score"), what))
      return fieldError("overall_score", *problem);
  }
  return ok();
}

}  // namespace

Status checkRestoredRating(Database& db, int64_t ratingID) {
  return checkRestoredRatingsWhere(db, "r.id", ratingID);
}

Status checkRestoredTopic(Database& db, int64_t topicID) {
  return checkRestoredRatingsWhere(db, "r.topic_id", topicID);
}

}  // namespace plovrin::sandbox
