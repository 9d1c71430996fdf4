// Copying a topic, with the caller's ratings and tracking of it, its cover and its link to a
// work, into the caller's own library or a space they belong to: as a new topic in a category
// of the same kind and scale (made like the topic's own when the library has none), or joining
// a topic that is already there. Scores move to the scale they land on.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "sandbox/library/ratings.h"
#include "sandbox/library_upkeep/topic_upkeep.h"
#include "sandbox/library_upkeep/topic_works.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A score of one scale on another: the same out of 10 (score / max * 10, as everywhere in the
// sandbox), within the other's ends and in its step.
double scoreOnScale(double score, const Scale& from, const Scale& to) {
  if (from.min == to.min && from.max == to.max) return score;
  double moved =
      std::clamp(score * to.max / from.max, static_cast<double>(to.min), static_cast<double>(to.max));
  return to.takesDecimals() ? std::round(moved * 10) / 10 : std::round(moved);
}

struct CopyTarget {
  std::optional<SpaceRow> space;  // none: the caller's own library
  std::optional<TopicRow> existing;
  std::optional<CategoryRow> category;  // where the copy goes, when a category of the library takes it
};

bool sameLibrary(const CategoryRow& category, const std::optional<SpaceRow>& space) {
  return space ? category.spaceID == space->id : !category.spaceID;
}

// A category of the library with the topic's kind and scale, other than its own.
std::optional<CategoryRow> fittingCategory(const std::vector<CategoryRow>& library,
                                           const CategoryRow& source) {
  for (const auto& category : library) {
    if (category.id == source.id) continue;
    if (category.kind == source.kind && category.scale.min == source.scale.min &&
        category.scale.max == source.scale.max) {
      return category;
    }
  }
  return std::nullopt;
}

Result<CopyTarget> readCopyTarget(const Call& call, const UpkeepTopic& source) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string choice = fields.text("copy_choice").value_or("");
  if (choice.empty()) choice = "new";
  if (choice != "new" && choice != "existing")
    problems.add("copy_choice", "The copy choice must be new or existing.");
  CopyTarget target;
  std::string spacePid = trimmed(fields.text("space_id").value_or(""));
  if (!spacePid.empty()) {
    auto space = visibleSpace(call, spacePid);
    if (space) {
      target.space = *space;
    } else {
      problems.add("space_id", fmt::format("There is no space {} that you belong to.", spacePid));
    }
  }
  std::string existingPid = trimmed(fields.text("existing_topic_id").value_or(""));
  if (choice == "existing" && existingPid.empty() && !problems.has("existing_topic_id")) {
    problems.add("existing_topic_id", "Name the topic to join.");
  }
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto library,
              categoriesIn(call, target.space ? std::optional<int64_t>(target.space->id) : std::nullopt));
  if (choice == "existing") {
    for (const auto& category : library) {
      auto topic = visibleTopic(call, category, existingPid);
      if (!topic) continue;
      target.existing = *topic;
      target.category = category;
    }
    if (!target.existing) {
      return fieldError("existing_topic_id", fmt::format("There is no topic {} in {} to join.", existingPid,
                                                         target.space ? target.space->name : "your library"));
    }
    if (target.existing->id == source.topic.id) {
      return fieldError("existing_topic_id", "A topic cannot join itself.");
    }
    return target;
  }
  target.category = fittingCategory(library, source.category);
  if (!target.category && sameLibrary(source.category, target.space)) {
    return fieldError("space_id",
                      fmt::format("There is no other category of the same kind and scale as {} to "
                                  "copy {} into.",
                                  source.category.name, source.topic.name));
  }
  return target;
}

// A category like the source's, in the library that has none: the same name, kind, look,
// scale and dimensions, seen by its members (a space's) or by the caller alone.
Result<CategoryRow> newCategoryLike(const Call& call, const CategoryRow& source, const SpaceRow* space) {
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "categories", source.name));
  std::string visibility = space ? "space_members" : "private";
  PLOVRIN_TRY(auto id,
              call.db.insert("INSERT INTO categories (pid, owner_id, space_id, name, description, icon, "
                             "color, kind, scale_min, scale_max, visibility, created_at, updated_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {pid, call.me().id, space ? std::optional<int64_t>(space->id) : std::nullopt,
                              source.name, source.description, source.icon, source.color, source.kind,
                              source.scale.min, source.scale.max, visibility, call.now, call.now}));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, source.id));
  int position = 0;
  for (const auto& dimension : dimensions) {
    PLOVRIN_TRY(auto dimensionPid, newPublicID(call.db, "dimensions", dimension.name));
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO dimensions (pid, category_id, name, description, weight, position) VALUES (?, ?, ?, ?, "
        "?, ?)",
        {dimensionPid, id, dimension.name, dimension.description, dimension.weight, position++}));
  }
  PLOVRIN_TRY(auto made, visibleCategory(call, pid));
  return made;
}

Result<TopicRow> newTopicLike(const Call& call, const TopicRow& source, const CategoryRow& category) {
  std::string visibility =
      isOneOf(source.visibility, visibilitiesFor(category)) ? source.visibility : category.visibility;
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "topics", source.name));
  PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO topics (pid, category_id, owner_id, name, description, "
                                      "visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                      {pid, category.id, call.me().id, source.name, source.description,
                                       visibility, call.now, call.now}));
  return TopicRow{id,         pid,      category.id, call.me().id, source.name, source.description,
                  visibility, call.now, call.now};
}

// The caller's ratings of the source, on the target's scale; dimension scores go to the
// target's dimensions of the same name.
Result<int> copyRatings(const Call& call, const UpkeepTopic& source, const CategoryRow& category,
                        const TopicRow& topic) {
  PLOVRIN_TRY(auto from, dimensionsOf(call.db, source.category.id));
  PLOVRIN_TRY(auto to, dimensionsOf(call.db, category.id));
  PLOVRIN_TRY(auto ratings,
              call.db.query("SELECT id, score, experienced_at, notes FROM ratings WHERE topic_id = ? "
                            "AND user_id = ? AND deleted_at IS NULL ORDER BY id",
                            {source.topic.id, call.me().id}));
  for (const auto& rating : ratings) {
    RatingValues values;
    values.score = scoreOnScale(rating.real("score"), source.category.scale, category.scale);
    values.experiencedAt = rating.optText("experienced_at");
    values.notes = rating.optText("notes");
    PLOVRIN_TRY(auto scores,
                call.db.query("SELECT dimension_id, score FROM rating_scores WHERE rating_id = ?",
                              {rating.integer("id")}));
    for (const auto& score : scores) {
      auto dimension = std::find_if(from.begin(), from.end(), [&](const DimensionRow& d) {
        return d.id == score.integer("dimension_id");
      });
      if (dimension == from.end()) continue;
      auto same = std::find_if(to.begin(), to.end(), [&](const DimensionRow& d) {
        return folded(d.name) == folded(dimension->name);
      });
      if (same == to.end()) continue;
      values.dimensionScores.emplace_back(
          same->id, scoreOnScale(score.real("score"), source.category.scale, category.scale));
    }
    PLOVRIN_CHECK(addRating(call, topic, values));
  }
  return static_cast<int>(ratings.size());
}

// What the joined topic has of its own (tracking, a cover, a link) stays.
Status copyTopicExtras(const Call& call, int64_t from, int64_t to) {
  PLOVRIN_CHECK(call.db.exec(
      "INSERT OR IGNORE INTO tracking (user_id, topic_id, status, progress_current, progress_total, "
      "progress_unit, "
      "started_at, finished_at, updated_at) SELECT user_id, ?, status, progress_current, progress_total, "
      "progress_unit, started_at, finished_at, ? FROM tracking WHERE user_id = ? AND topic_id = ?",
      {to, call.now, call.me().id, from}));
  PLOVRIN_CHECK(
      call.db.exec("INSERT OR IGNORE INTO covers (topic_id, name, content_type, bytes, version) "
                   "SELECT ?, name, content_type, bytes, ? FROM covers WHERE topic_id = ?",
                   {to, call.now, from}));
  return copyWorkLink(call.db, from, to);
}

std::string ratingsCopied(int count) {
  if (count == 0) return "";
  return count == 1 ? ", with your rating" : fmt::format(", with your {} ratings", count);
}

Result<Reply> copyTopic(Call& call) {
  PLOVRIN_TRY(auto source, routeTopic(call));
  PLOVRIN_TRY(auto target, readCopyTarget(call, source));
  if (!target.category) {
    PLOVRIN_TRY(auto made, newCategoryLike(call, source.category, target.space ? &*target.space : nullptr));
    target.category = made;
  }
  const CategoryRow& category = *target.category;
  bool joining = target.existing.has_value();
  TopicRow topic;
  if (joining) {
    topic = *target.existing;
  } else {
    PLOVRIN_TRY(auto made, newTopicLike(call, source.topic, category));
    topic = made;
  }
  PLOVRIN_TRY(auto copied, copyRatings(call, source, category, topic));
  PLOVRIN_CHECK(copyTopicExtras(call, source.topic.id, topic.id));
  std::string message =
      joining ? fmt::format("{} joined {} in {}{}.", source.topic.name, topic.name, category.name,
                            ratingsCopied(copied))
              : fmt::format("Copied {} into {}{}.", source.topic.name, category.name, ratingsCopied(copied));
  return changedTopicReply(call, category, topic.id, message, joining ? 200 : 201);
}

}  // namespace

void addTopicCopyRoutes(Router& router) {
  router.add("POST", "/v1/categories/{category}/topics/{topic}/copy", Access::signedIn, copyTopic);
}

}  // namespace plovrin::sandbox
