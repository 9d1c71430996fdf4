/*
 * Turns library rows into the JSON that the service answers with, reading from the database
 * whatever the caller did not pass in. Small converters for scores, optional texts and dimensions
 * feed the record builders, which in turn feed topicJSON and topicReply; lists take the lighter
 * path through topicListItemJSON, which reads nothing itself. Integer ids serve for joins and
 * lookups, while the records built here carry their pid texts as "id". Nothing here writes to the
 * database or keeps state between calls. A failed read is passed up as the error of the Result,
 * apart from a value that is merely absent.
 */
#include "sandbox/store/records.h"

#include <fmt/format.h>

#include <cmath>

#include "sandbox/library_upkeep/topic_works.h"

namespace plovrin::sandbox {

// Dated and undated ratings are compared as the same kind of day text: one without a date that was
// made on 2024-03-07 comes before one experienced on 2024-03-05. The COALESCE expression is
// repeated in the index ratings_newest_by_topic in schema.cpp; if only one of the two changes,
// SQLite can no longer take the order from that index and has to sort.
const char* const kNewestRatingsFirst =
    "ORDER BY COALESCE(r.experienced_at, date(r.created_at, 'unixepoch')) DESC, r.id DESC";

JSON scoreJSON(double score) {
  // 7.9999999999 is within 1e-9 of 8 and goes out as the integer 8, while 7.5 stays a double. The
  // 1e15 limit keeps llround within the range of int64_t. NaN and infinity fail the first
  // comparison and are returned as they are.
  if (std::fabs(score - std::round(score)) < 1e-9 && std::fabs(score) < 1e15) {
    return static_cast<int64_t>(std::llround(score));
  }
  return score;
}

JSON optionalText(const std::optional<std::string>& text) {
  // Only a missing value becomes null; an empty text stays "".
  if (!text) return nullptr;
  return *text;
}

// Removed dimensions stay in the table with removed_at set, so this filter is what keeps them off
// the scale. The id settles the order of dimensions that share a position.
Result<std::vector<DimensionRow>> dimensionsOf(Database& db, int64_t categoryID) {
  PLOVRIN_TRY(
      auto rows,
      db.query(
          "SELECT id, pid, name, description, weight FROM dimensions WHERE category_id = ? AND removed_at IS "
          "NULL "
          "ORDER BY position, id",
          {categoryID}));
  std::vector<DimensionRow> dimensions;
  for (const auto& row : rows) {
    dimensions.push_back(DimensionRow{row.integer("id"), row.text("pid"), row.text("name"),
                                      row.optText("description"), static_cast<int>(row.integer("weight"))});
  }
  return dimensions;
}

JSON dimensionJSON(const DimensionRow& dimension) {
  return JSON{{"id", dimension.pid},
              {"name", dimension.name},
              {"description", optionalText(dimension.description)},
              {"weight", dimension.weight}};
}

JSON categoryJSON(const CategoryRow& category) {
  JSON json{{"id", category.pid},
            {"name", category.name},
            {"description", optionalText(category.description)},
            {"icon", category.icon},
            {"color", optionalText(category.color)},
            {"kind", optionalText(category.kind)},
            {"topicsCount", category.topicsCount},
            {"scaleMin", category.scale.min},
            {"scaleMax", category.scale.max},
            {"visibility", category.visibility}};
  // Outside a space the key is left out altogether rather than set to null.
  if (category.spaceID) json["spaceId"] = category.spacePid;
  return json;
}

Result<JSON> categoryDetailJSON(Database& db, const CategoryRow& category) {
  PLOVRIN_TRY(auto dimensions, dimensionsOf(db, category.id));
  JSON json = categoryJSON(category);
  json["dimensions"] = JSON::array();
  for (const auto& d : dimensions) json["dimensions"].push_back(dimensionJSON(d));
  return json;
}

// Builds one rating from two reads: the row with its user's name, then its scores by dimension.
// deleted_at is not checked, so the caller decides whether a deleted rating may be shown;
// ratingsJSON filters those out first. The scores are joined without regard to removed_at, so a
// score on a dimension removed since then still appears here, though dimensionsOf leaves that
// dimension out.
Result<JSON> ratingJSON(Database& db, int64_t ratingID) {
  PLOVRIN_TRY(
      auto row,
      db.one("SELECT r.*, u.name AS user_name FROM ratings r JOIN users u ON u.id = r.user_id WHERE r.id = ?",
             {ratingID}));
  // Because the join is an inner one, a rating whose user row is missing ends here too.
  if (!row) return errorf("rating {} is gone", ratingID);
  const Row& r = *row;
  PLOVRIN_TRY(
      auto scores,
      db.query(
          "SELECT d.pid, d.name, s.score FROM rating_scores s JOIN dimensions d ON d.id = s.dimension_id "
          "WHERE s.rating_id = ? ORDER BY d.position, d.id",
          {ratingID}));
  JSON dimensions = JSON::array();
  for (const auto& s : scores) {
    dimensions.push_back(
        JSON{{"id", s.text("pid")}, {"name", s.text("name")}, {"score", scoreJSON(s.real("score"))}});
  }
  return JSON{{"id", r.text("pid")},
              {"score", scoreJSON(r.real("score"))},
              {"experiencedAt", optionalText(r.optText("experienced_at"))},
              {"notes", optionalText(r.optText("notes"))},
              {"userName", r.text("user_name")},
              {"dimensions", dimensions}};
}

// Picks the ids in order and has ratingJSON build each entry, which costs 1 + 2n queries: 5
// ratings take 11. One rating that fails to load fails the whole list.
Result<JSON> ratingsJSON(Database& db, int64_t topicID, int64_t userID) {
  PLOVRIN_TRY(auto rows,
              db.query(std::string("SELECT r.id FROM ratings r WHERE r.topic_id = ? AND r.user_id = ? AND "
                                   "r.deleted_at IS NULL ") +
                           kNewestRatingsFirst,
                       {topicID, userID}));
  JSON ratings = JSON::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto rating, ratingJSON(db, row.integer("id")));
    ratings.push_back(std::move(rating));
  }
  return ratings;
}

// Shares its filter and order with ratingsJSON, so it gives the score of that list's first entry
// without building the rest. Having no rating is a success that holds an empty optional, which
// callers can tell from a failed read.
Result<std::optional<double>> latestScore(Database& db, int64_t topicID, int64_t userID) {
  PLOVRIN_TRY(auto row,
              db.one(std::string("SELECT r.score FROM ratings r WHERE r.topic_id = ? AND r.user_id = ? AND "
                                 "r.deleted_at IS NULL ") +
                         kNewestRatingsFirst + " LIMIT 1",
                     {topicID, userID}));
  if (!row) return std::optional<double>();
  return std::optional<double>(row->real("score"));
}

Result<JSON> trackingJSON(Database& db, int64_t userID, int64_t topicID) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT * FROM tracking WHERE user_id = ? AND topic_id = ?", {userID, topicID}));
  if (!row) return JSON(nullptr);
  return trackingJSONOf(*row);
}

JSON trackingJSONOf(const Row& t) {
  auto number = [&](const char* column) -> JSON {
    // The test is whether a value is present, not whether it is nonzero: a progress of 0 goes out
    // as 0, and only NULL becomes null.
    if (auto v = t.optReal(column)) return scoreJSON(*v);
    return nullptr;
  };
  return JSON{{"status", optionalText(t.optText("status"))},
              {"progressCurrent", number("progress_current")},
              {"progressTotal", number("progress_total")},
              {"progressUnit", optionalText(t.optText("progress_unit"))},
              {"startedAt", optionalText(t.optText("started_at"))},
              {"finishedAt", optionalText(t.optText("finished_at"))}};
}

Result<std::string> statusOf(Database& db, int64_t userID, int64_t topicID) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT status FROM tracking WHERE user_id = ? AND topic_id = ?", {userID, topicID}));
  return row ? row->text("status") : std::string();
}

Result<std::string> coverURL(const Call& call, int64_t topicID) {
  PLOVRIN_TRY(
      auto row,
      call.db.one(
          "SELECT t.pid, c.version FROM covers c JOIN topics t ON t.id = c.topic_id WHERE c.topic_id = ?",
          {topicID}));
  if (!row) return std::string();
  // The version is part of the address, as in "/covers/abc?v=3", so a cover stored under another
  // version is not answered from a cached copy of the old one.
  return fmt::format("{}/covers/{}?v={}", call.baseURL, row->text("pid"), row->integer("version"));
}

// The category must be the one the topic belongs to: scale, categoryId and dimensions are taken
// from it with no check against the topic. All five reads come before the object is built, so a
// failure never yields a half-filled topic.
Result<JSON> topicJSON(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto ratings, ratingsJSON(call.db, topic.id, call.me().id));
  PLOVRIN_TRY(auto tracking, trackingJSON(call.db, call.me().id, topic.id));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  PLOVRIN_TRY(auto cover, coverURL(call, topic.id));
  PLOVRIN_TRY(auto work, linkedWorkJSON(call.db, topic.id));
  JSON dims = JSON::array();
  for (const auto& d : dimensions) dims.push_back(dimensionJSON(d));
  return JSON{{"id", topic.pid},
              {"name", topic.name},
              {"description", optionalText(topic.description)},
              {"categoryId", category.pid},
              {"scale", category.scale.max},
              {"scaleMax", category.scale.max},
              {"scaleMin", category.scale.min},
              {"canRate", true},
              {"ratings", std::move(ratings)},
              {"visibility", topic.visibility},
              {"coverUrl", cover.empty() ? JSON(nullptr) : JSON(cover)},
              {"work", std::move(work)},
              {"tracking", std::move(tracking)},
              {"dimensions", std::move(dims)}};
}

Result<JSON> topicReply(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto data, topicJSON(call, category, topic));
  JSON reply{{"category", JSON{{"id", category.pid}, {"name", category.name}}}};
  // Only a topic of a space's category names its space.
  if (category.spaceID) reply["space"] = JSON{{"id", category.spacePid}, {"name", category.spaceName}};
  reply["data"] = std::move(data);
  reply["canRate"] = true;
  return reply;
}

Result<JSON> topicListJSON(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto score, latestScore(call.db, topic.id, call.me().id));
  // statusOf takes the user before the topic and latestScore the topic before the user. Both ids
  // are int64_t, so the compiler does not catch a swap.
  PLOVRIN_TRY(auto status, statusOf(call.db, call.me().id, topic.id));
  return topicListItemJSON(category, topic.pid, topic.name, score, status);
}

// Reads nothing, so a list that already fetched score and status with its rows avoids the two
// queries per topic that topicListJSON makes.
JSON topicListItemJSON(const CategoryRow& category, const std::string& pid, const std::string& name,
                       const std::optional<double>& score, const std::string& status) {
  JSON json{{"id", pid},
            {"name", name},
            {"categoryId", category.pid},
            {"categoryName", category.name},
            {"rating", score ? scoreJSON(*score) : JSON(nullptr)},
            {"scaleMin", category.scale.min},
            {"scaleMax", category.scale.max}};
  json["status"] = status.empty() ? JSON(nullptr) : JSON(status);
  return json;
}

}  // namespace plovrin::sandbox
