#include "sandbox/store/records.h"

#include <fmt/format.h>

#include <cmath>

#include "sandbox/library_upkeep/topic_works.h"

namespace plovrin::sandbox {

const char* const kNewestRatingsFirst =
    "ORDER BY COALESCE(r.experienced_at, date(r.created_at, 'unixepoch')) DESC, r.id DESC";

Json scoreJson(double score) {
  if (std::fabs(score - std::round(score)) < 1e-9 && std::fabs(score) < 1e15) {
    return static_cast<int64_t>(std::llround(score));
  }
  return score;
}

Json optionalText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

Result<std::vector<DimensionRow>> dimensionsOf(Database& db, int64_t categoryId) {
  PLOVRIN_TRY(
      auto rows,
      db.query(
          "SELECT id, pid, name, description, weight FROM dimensions WHERE category_id = ? AND removed_at IS "
          "NULL "
          "ORDER BY position, id",
          {categoryId}));
  std::vector<DimensionRow> dimensions;
  for (const auto& row : rows) {
    dimensions.push_back(DimensionRow{row.integer("id"), row.text("pid"), row.text("name"),
                                      row.optText("description"), static_cast<int>(row.integer("weight"))});
  }
  return dimensions;
}

Json dimensionJson(const DimensionRow& dimension) {
  return Json{{"id", dimension.pid},
              {"name", dimension.name},
              {"description", optionalText(dimension.description)},
              {"weight", dimension.weight}};
}

Json categoryJson(const CategoryRow& category) {
  Json json{{"id", category.pid},
            {"name", category.name},
            {"description", optionalText(category.description)},
            {"icon", category.icon},
            {"color", optionalText(category.color)},
            {"kind", optionalText(category.kind)},
            {"topicsCount", category.topicsCount},
            {"scaleMin", category.scale.min},
            {"scaleMax", category.scale.max},
            {"visibility", category.visibility}};
  if (category.spaceId) json["spaceId"] = category.spacePid;
  return json;
}

Result<Json> categoryDetailJson(Database& db, const CategoryRow& category) {
  PLOVRIN_TRY(auto dimensions, dimensionsOf(db, category.id));
  Json json = categoryJson(category);
  json["dimensions"] = Json::array();
  for (const auto& d : dimensions) json["dimensions"].push_back(dimensionJson(d));
  return json;
}

Result<Json> ratingJson(Database& db, int64_t ratingId) {
  PLOVRIN_TRY(
      auto row,
      db.one("SELECT r.*, u.name AS user_name FROM ratings r JOIN users u ON u.id = r.user_id WHERE r.id = ?",
             {ratingId}));
  if (!row) return errorf("rating {} is gone", ratingId);
  const Row& r = *row;
  PLOVRIN_TRY(
      auto scores,
      db.query(
          "SELECT d.pid, d.name, s.score FROM rating_scores s JOIN dimensions d ON d.id = s.dimension_id "
          "WHERE s.rating_id = ? ORDER BY d.position, d.id",
          {ratingId}));
  Json dimensions = Json::array();
  for (const auto& s : scores) {
    dimensions.push_back(
        Json{{"id", s.text("pid")}, {"name", s.text("name")}, {"score", scoreJson(s.real("score"))}});
  }
  return Json{{"id", r.text("pid")},
              {"score", scoreJson(r.real("score"))},
              {"experiencedAt", optionalText(r.optText("experienced_at"))},
              {"notes", optionalText(r.optText("notes"))},
              {"userName", r.text("user_name")},
              {"dimensions", dimensions}};
}

Result<Json> ratingsJson(Database& db, int64_t topicId, int64_t userId) {
  PLOVRIN_TRY(auto rows,
              db.query(std::string("SELECT r.id FROM ratings r WHERE r.topic_id = ? AND r.user_id = ? AND "
                                   "r.deleted_at IS NULL ") +
                           kNewestRatingsFirst,
                       {topicId, userId}));
  Json ratings = Json::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto rating, ratingJson(db, row.integer("id")));
    ratings.push_back(std::move(rating));
  }
  return ratings;
}

Result<std::optional<double>> latestScore(Database& db, int64_t topicId, int64_t userId) {
  PLOVRIN_TRY(auto row,
              db.one(std::string("SELECT r.score FROM ratings r WHERE r.topic_id = ? AND r.user_id = ? AND "
                                 "r.deleted_at IS NULL ") +
                         kNewestRatingsFirst + " LIMIT 1",
                     {topicId, userId}));
  if (!row) return std::optional<double>();
  return std::optional<double>(row->real("score"));
}

Result<Json> trackingJson(Database& db, int64_t userId, int64_t topicId) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT * FROM tracking WHERE user_id = ? AND topic_id = ?", {userId, topicId}));
  if (!row) return Json(nullptr);
  return trackingJsonOf(*row);
}

Json trackingJsonOf(const Row& t) {
  auto number = [&](const char* column) -> Json {
    if (auto v = t.optReal(column)) return scoreJson(*v);
    return nullptr;
  };
  return Json{{"status", optionalText(t.optText("status"))},
              {"progressCurrent", number("progress_current")},
              {"progressTotal", number("progress_total")},
              {"progressUnit", optionalText(t.optText("progress_unit"))},
              {"startedAt", optionalText(t.optText("started_at"))},
              {"finishedAt", optionalText(t.optText("finished_at"))}};
}

Result<std::string> statusOf(Database& db, int64_t userId, int64_t topicId) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT status FROM tracking WHERE user_id = ? AND topic_id = ?", {userId, topicId}));
  return row ? row->text("status") : std::string();
}

Result<std::string> coverUrl(const Call& call, int64_t topicId) {
  PLOVRIN_TRY(
      auto row,
      call.db.one(
          "SELECT t.pid, c.version FROM covers c JOIN topics t ON t.id = c.topic_id WHERE c.topic_id = ?",
          {topicId}));
  if (!row) return std::string();
  return fmt::format("{}/covers/{}?v={}", call.baseUrl, row->text("pid"), row->integer("version"));
}

Result<Json> topicJson(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto ratings, ratingsJson(call.db, topic.id, call.me().id));
  PLOVRIN_TRY(auto tracking, trackingJson(call.db, call.me().id, topic.id));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  PLOVRIN_TRY(auto cover, coverUrl(call, topic.id));
  PLOVRIN_TRY(auto work, linkedWorkJson(call.db, topic.id));
  Json dims = Json::array();
  for (const auto& d : dimensions) dims.push_back(dimensionJson(d));
  return Json{{"id", topic.pid},
              {"name", topic.name},
              {"description", optionalText(topic.description)},
              {"categoryId", category.pid},
              {"scale", category.scale.max},
              {"scaleMax", category.scale.max},
              {"scaleMin", category.scale.min},
              {"canRate", true},
              {"ratings", std::move(ratings)},
              {"visibility", topic.visibility},
              {"coverUrl", cover.empty() ? Json(nullptr) : Json(cover)},
              {"work", std::move(work)},
              {"tracking", std::move(tracking)},
              {"dimensions", std::move(dims)}};
}

Result<Json> topicReply(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto data, topicJson(call, category, topic));
  Json reply{{"category", Json{{"id", category.pid}, {"name", category.name}}}};
  // Only a topic of a space's category names its space.
  if (category.spaceId) reply["space"] = Json{{"id", category.spacePid}, {"name", category.spaceName}};
  reply["data"] = std::move(data);
  reply["canRate"] = true;
  return reply;
}

Result<Json> topicListJson(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  PLOVRIN_TRY(auto score, latestScore(call.db, topic.id, call.me().id));
  PLOVRIN_TRY(auto status, statusOf(call.db, call.me().id, topic.id));
  return topicListItemJson(category, topic.pid, topic.name, score, status);
}

Json topicListItemJson(const CategoryRow& category, const std::string& pid, const std::string& name,
                       const std::optional<double>& score, const std::string& status) {
  Json json{{"id", pid},
            {"name", name},
            {"categoryId", category.pid},
            {"categoryName", category.name},
            {"rating", score ? scoreJson(*score) : Json(nullptr)},
            {"scaleMin", category.scale.min},
            {"scaleMax", category.scale.max}};
  json["status"] = status.empty() ? Json(nullptr) : Json(status);
  return json;
}

}  // namespace plovrin::sandbox
