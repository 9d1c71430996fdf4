// A topic's ratings: rate, change one, delete one to the trash.
#include "sandbox/library/ratings.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/library/notes.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kNotesLimit = 5000;

// The views in names point into the dimension rows; listed() copies them into a string of its own
// before they go away. Three dimensions read as "Story, Gameplay or Look".
std::string dimensionNames(const std::vector<DimensionRow>& dimensions) {
  Words names;
  for (const auto& d : dimensions) names.push_back(d.name);
  return listed(names);
}

// A form sends an empty map as an empty list; both mean no dimension scores.
bool hasDimensionScores(const JSON& value) {
  // A list with entries counts as given, so that readDimensionScores can report its wrong shape
  // instead of it being passed over.
  return (value.is_object() && !value.empty()) || (value.is_array() && !value.empty());
}

// Checks each given score against its dimension and, once all of them fit, sets values.score to
// their weighted average. A bad entry is reported under its own key and the loop goes on, so one
// reply can name several mistakes. On a problem, values may be left partly filled; readRating then
// drops it.
void readDimensionScores(const JSON& given, const CategoryRow& category,
                         const std::vector<DimensionRow>& dimensions, Problems& problems,
                         RatingValues& values) {
  if (dimensions.empty()) {
    problems.add("dimension_ratings", "This category's scale has no dimensions; give an overall score.");
    return;
  }
  if (!given.is_object()) {
    problems.add("dimension_ratings", "The dimension ratings must map each dimension's id to its score.");
    return;
  }
  std::vector<WeightedScore> weighted;
  for (const auto& item : given.items()) {
    const std::string& key = item.key();
    const JSON& value = item.value();
    std::string field = "dimension_ratings." + key;
    // The body's keys are public ids (pid), while the row id found here is what rating_scores
    // stores.
    auto dimension = std::find_if(dimensions.begin(), dimensions.end(),
                                  [&](const DimensionRow& d) { return d.pid == key; });
    if (dimension == dimensions.end()) {
      problems.add(field, fmt::format("There is no dimension {} on this scale; it has {}.", key,
                                      dimensionNames(dimensions)));
      continue;
    }
    std::string what = "The score of " + dimension->name;
    auto score = numberOf(value);
    if (!score) {
      problems.add(field, what + " must be a number.");
      continue;
    }
    if (auto problem = scoreProblem(category.scale, *score, what)) {
      problems.add(field, *problem);
      continue;
    }
    values.dimensionScores.emplace_back(dimension->id, *score);
    weighted.push_back(WeightedScore{*score, dimension->weight});
  }
  // With an entry already refused, the count below would fall short as well and add a second,
  // misleading message about missing dimensions.
  if (problems.any()) return;
  // Keys within an object are distinct and each was matched to a dimension, so equal counts mean
  // that none was left out.
  if (values.dimensionScores.size() != dimensions.size()) {
    problems.add("dimension_ratings", fmt::format("Rate every dimension: {}.", dimensionNames(dimensions)));
    return;
  }
  // Scores 8, 10 and 9 with weights 3, 4 and 2 give 82 / 9, stored as 9.1.
  values.score = weightedAverage(weighted);
}

}  // namespace

std::optional<RatingValues> readRating(const JSON& body, const CategoryRow& category,
                                       const std::vector<DimensionRow>& dimensions, Problems& problems) {
  // Problems are gathered apart from the caller's, so that the result depends on this body alone
  // even if problems already holds entries from other fields.
  Problems own;
  Fields fields(body, own);
  RatingValues values;
  const JSON& dimensionScores = fields.raw("dimension_ratings");
  // Dimension scores win when both kinds are sent: the overall score is then worked out from them
  // and "overall_score" is not read.
  if (hasDimensionScores(dimensionScores)) {
    readDimensionScores(dimensionScores, category, dimensions, own, values);
  } else if (!fields.given("overall_score")) {
    own.add("overall_score", "Give a score, or a score for each dimension.");
  } else if (auto score = fields.number("overall_score")) {
    if (auto problem = scoreProblem(category.scale, *score, "The score")) {
      own.add("overall_score", *problem);
    } else {
      values.score = *score;
    }
  } else if (!own.has("overall_score")) {
    // The field was sent but gave no number, as with null. A message that reading the field has
    // already left is kept; otherwise this one stands in, so the rating cannot pass without a
    // score.
    own.add("overall_score", "Give a score, or a score for each dimension.");
  }
  // An empty date counts as none and leaves experiencedAt unset.
  if (auto date = fields.text("experienced_at"); date && !date->empty()) {
    if (isDate(*date)) {
      values.experiencedAt = *date;
    } else {
      own.add("experienced_at", "The date must be a real date written as YYYY-MM-DD.");
    }
  }
  // Trimming only decides whether there is anything to keep; notes that pass are stored with their
  // outer blanks.
  if (auto notes = fields.text("notes"); notes && !trimmed(*notes).empty()) {
    if (notes->size() > kNotesLimit) {
      own.add("notes", fmt::format("The notes may be at most {} characters.", kNotesLimit));
    } else {
      values.notes = *notes;
    }
  }
  if (own.any()) {
    problems.merge(own);
    return std::nullopt;
  }
  return values;
}

namespace {

// Replaces the whole set of dimension scores. For a new rating the delete finds nothing; for a
// changed one it clears the old scores, also when the new values hold just an overall score.
Status saveScores(const Call& call, int64_t ratingID, const RatingValues& values) {
  PLOVRIN_CHECK(call.db.exec("DELETE FROM rating_scores WHERE rating_id = ?", {ratingID}));
  for (const auto& [dimensionID, score] : values.dimensionScores) {
    PLOVRIN_CHECK(call.db.exec("INSERT INTO rating_scores (rating_id, dimension_id, score) VALUES (?, ?, ?)",
                               {ratingID, dimensionID, score}));
  }
  return ok();
}

struct RatingTarget {
  CategoryRow category;
  TopicRow topic;
  std::vector<DimensionRow> dimensions;
};

// Resolves the path from the outside in: the topic is looked up within the category, and the first
// lookup that fails ends the request before the body is judged.
Result<RatingTarget> ratingTarget(const Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, call.param("topic")));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  return RatingTarget{std::move(category), std::move(topic), std::move(dimensions)};
}

// One of the caller's own ratings of the topic; others' ratings are not the caller's to see here.
Result<Row> ownRating(const Call& call, const TopicRow& topic) {
  // Matching topic_id as well keeps a rating from being reached through another topic's path, and
  // the deleted_at test hides ratings that are in the trash.
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT * FROM ratings WHERE pid = ? AND topic_id = ? AND deleted_at IS NULL",
                          {call.param("rating"), topic.id}));
  // A missing rating and someone else's get the same answer, so the reply does not reveal that the
  // other one exists.
  if (!row || row->integer("user_id") != call.me().id) {
    return notFound(fmt::format("{} has no rating {} of yours.", topic.name, call.param("rating")));
  }
  return *row;
}

Result<Reply> rate(Call& call) {
  PLOVRIN_TRY(auto target, ratingTarget(call));
  Problems problems;
  auto values = readRating(call.body, target.category, target.dimensions, problems);
  // Must come before *values is used: readRating returns nothing exactly when it has merged
  // problems, and this check turns those into the reply.
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto id, addRating(call, target.topic, *values));
  PLOVRIN_TRY(auto rating, ratingJSON(call.db, id));
  return jsonReply(
      JSON{{"message", fmt::format("Rated {}.", target.topic.name)}, {"data", std::move(rating)}}, 201);
}

Result<Reply> changeRating(Call& call) {
  PLOVRIN_TRY(auto target, ratingTarget(call));
  // Ownership is settled before the body is read, so a rating that is not the caller's is not
  // found even when the new score would be refused.
  PLOVRIN_TRY(auto existing, ownRating(call, target.topic));
  Problems problems;
  auto values = readRating(call.body, target.category, target.dimensions, problems);
  PLOVRIN_CHECK(problems.status());
  int64_t id = existing.integer("id");
  // A change replaces the rating as a whole: a date or notes missing from the body are stored as
  // null, not kept. The pid and created_at stay as they were.
  PLOVRIN_CHECK(
      call.db.exec("UPDATE ratings SET score = ?, experienced_at = ?, notes = ?, updated_at = ? WHERE id = ?",
                   {values->score, values->experiencedAt, values->notes, call.now, id}));
  PLOVRIN_CHECK(saveScores(call, id, *values));
  PLOVRIN_TRY(auto rating, ratingJSON(call.db, id));
  return jsonReply(JSON{{"message", "Rating saved."}, {"data", std::move(rating)}});
}

Result<Reply> deleteRating(Call& call) {
  PLOVRIN_TRY(auto target, ratingTarget(call));
  PLOVRIN_TRY(auto existing, ownRating(call, target.topic));
  // The label carries the pid because one topic can have several ratings, whose trash items would
  // otherwise read alike.
  PLOVRIN_TRY(auto trashID, moveToTrash(call, TrashKind::rating, existing.integer("id"),
                                        fmt::format("{} ({})", target.topic.name, existing.text("pid"))));
  return trashedReply("The rating is in the trash.", trashID);
}

}  // namespace

// Expects values that readRating has accepted; nothing is checked again here. The rating row goes
// in first because both its scores and its notes entry need the new id. changeRating does not come
// through here, so a change records no further entry.
Result<int64_t> addRating(const Call& call, const TopicRow& topic, const RatingValues& values) {
  PLOVRIN_TRY(auto pid, newBareID(call.db, "ratings"));
  PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO ratings (pid, topic_id, user_id, score, experienced_at, "
                                      "notes, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                      {pid, topic.id, call.me().id, values.score, values.experiencedAt,
                                       values.notes, call.now, call.now}));
  PLOVRIN_CHECK(saveScores(call, id, values));
  PLOVRIN_CHECK(recordRatingEntry(call, topic.id, id));
  return id;
}

// The names in braces must match what the handlers ask for: ratingTarget reads "category" and
// "topic", ownRating reads "rating". The handlers also rely on call.me(), hence the signed-in
// access.
void addRatingRoutes(Router& router) {
  router.add("POST", "/v1/categories/{category}/topics/{topic}/ratings", Access::signedIn, rate);
  router.add("PUT", "/v1/categories/{category}/topics/{topic}/ratings/{rating}", Access::signedIn,
             changeRating);
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}/ratings/{rating}", Access::signedIn,
             deleteRating);
}

}  // namespace plovrin::sandbox
