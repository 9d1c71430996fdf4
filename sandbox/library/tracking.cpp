// Tracking: a topic's status and progress for the caller, and the tracking queue across the
// caller's library and spaces.
#include "sandbox/library/tracking.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "sandbox/library/notes.h"
#include "sandbox/library/topic_name_index.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/paging.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The category and the topic named in a route's path, once both lookups have passed. The status
// and progress handlers begin by getting this pair, so they write only for a topic the caller can
// see. The queue does not use it, since it starts from all visible categories.
struct TrackedTarget {
  CategoryRow category;
  TopicRow topic;
};

// The category comes first because the topic is looked up within it. Either failure returns at
// once as the route's answer, before anything is read from or written to tracking.
Result<TrackedTarget> trackedTarget(const Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, call.param("topic")));
  return TrackedTarget{std::move(category), std::move(topic)};
}

// Tracking is kept per user and topic. No row means the caller does not track the topic, which is
// a normal state and not an error.
Result<std::optional<Row>> trackingRow(const Call& call, int64_t topicID) {
  return call.db.one("SELECT * FROM tracking WHERE user_id = ? AND topic_id = ?", {call.me().id, topicID});
}

// Reads the tracking again after the write, so the reply shows the stored dates and progress and
// not just what the request sent.
Result<Reply> trackingReply(const Call& call, int64_t topicID, const std::string& message) {
  PLOVRIN_TRY(auto tracking, trackingJSON(call.db, call.me().id, topicID));
  return jsonReply(JSON{{"message", message}, {"data", std::move(tracking)}});
}

Result<Reply> setStatus(Call& call) {
  PLOVRIN_TRY(auto target, trackedTarget(call));
  Problems problems;
  Fields fields(call.body, problems);
  // A missing status becomes an empty string, which is not one of kStatuses and so gets the same
  // message as an unknown word.
  std::string status = fields.text("status").value_or("");
  // A value that Fields has already reported, such as a number, must not get a second message for
  // the same field.
  if (!problems.any() && !isOneOf(status, kStatuses)) {
    problems.add("status", fmt::format("The status must be {}.", listed(kStatuses)));
  }
  // All checks end here, before the first write, so a refused request changes nothing.
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_CHECK(applyStatus(call, target.topic, status));
  return trackingReply(call, target.topic.id, "Status saved.");
}

// Taking the status off twice is no error: the second call finds no row, says so with a normal
// reply and records no event.
Result<Reply> clearStatus(Call& call) {
  PLOVRIN_TRY(auto target, trackedTarget(call));
  PLOVRIN_TRY(auto row, trackingRow(call, target.topic.id));
  if (!row) return jsonReply(JSON{{"message", "The topic was not tracked."}});
  // The whole row goes, so the progress and both dates are lost along with the status. Tracking
  // the topic again starts from an empty row.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM tracking WHERE user_id = ? AND topic_id = ?",
                             {call.me().id, target.topic.id}));
  // The old status comes from the row read before the delete. Reading it afterwards would find
  // nothing.
  PLOVRIN_CHECK(recordEvent(call, target.topic.id, "status",
                            JSON{{"from", optionalText(row->optText("status"))}, {"to", "none"}}));
  return jsonReply(JSON{{"message", "No longer tracked."}});
}

// Lays the fields sent over the stored ones, checks the combined result, and writes all three
// columns back. That is how a request with only one field keeps the other two.
Result<Reply> setProgress(Call& call) {
  PLOVRIN_TRY(auto target, trackedTarget(call));
  PLOVRIN_TRY(auto row, trackingRow(call, target.topic.id));
  std::optional<double> current = row ? row->optReal("progress_current") : std::nullopt;
  std::optional<double> total = row ? row->optReal("progress_total") : std::nullopt;
  std::optional<std::string> unit = row ? row->optText("progress_unit") : std::nullopt;

  Problems problems;
  Fields fields(call.body, problems);
  // An empty request would otherwise pass every check and still start tracking the topic, so it is
  // refused, under "current".
  if (!fields.has("current") && !fields.has("total") && !fields.has("unit")) {
    problems.add("current", "Give the current progress, the total or the unit.");
  }
  // A field that is present but yields no value empties the stored one, as the assignment replaces
  // it. A field that is absent leaves it alone.
  if (fields.has("current")) {
    current = fields.number("current");
    if (current && *current < 0) problems.add("current", "The current progress cannot be below 0.");
  }
  if (fields.has("total")) {
    total = fields.number("total");
    // Unlike the current progress, which may be 0, a total of 0 is refused.
    if (total && *total <= 0) problems.add("total", "The total must be above 0.");
  }
  if (fields.has("unit")) {
    unit = fields.text("unit");
    if (unit && !isOneOf(*unit, kProgressUnits)) {
      problems.add("unit", fmt::format("The unit must be {}.", listed(kProgressUnits)));
    }
  }
  // This compares merged values, so either side can cause it. With 120 of 880 stored, sending
  // current 900 fails, and so does sending total 100 alone; both are reported under "current".
  // Earlier problems skip the check, since the values may then be unusable.
  if (!problems.any() && current && total && *current > *total) {
    problems.add("current",
                 fmt::format("The current progress cannot pass the total ({}).", scoreJSON(*total).dump()));
  }
  // With a total, the check above already sets the limit. Without one, 100 is the natural end of a
  // percentage. A unit that is not set never equals "percent".
  if (!problems.any() && current && unit == "percent" && !total && *current > 100) {
    problems.add("current", "A share cannot pass 100 percent.");
  }
  PLOVRIN_CHECK(problems.status());

  // The update below needs a row to change, and without this call it would match nothing for an
  // untracked topic. A topic already tracked keeps its status, so progress on a planned one leaves
  // it planned.
  if (!row) PLOVRIN_CHECK(applyStatus(call, target.topic, "in_progress"));
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE tracking SET progress_current = ?, progress_total = ?, progress_unit = ?, updated_at = ? "
      "WHERE user_id = ? AND topic_id = ?",
      {current, total, unit, call.now, call.me().id, target.topic.id}));
  // Only a current value that was sent makes an event. Changing just the total or the unit is
  // saved without one.
  if (fields.has("current") && current) {
    PLOVRIN_CHECK(recordEvent(call, target.topic.id, "progress",
                              JSON{{"to", scoreJSON(*current)},
                                   {"total", total ? scoreJSON(*total) : JSON(nullptr)},
                                   {"unit", optionalText(unit)}}));
  }
  return trackingReply(call, target.topic.id, "Progress saved.");
}

// Works in three steps: pick the categories that pass the filters, find the ids of one page in the
// wanted order, then load the details of those ids only. The sorting and paging thus run on narrow
// rows, and the wider joins touch at most one page of topics.
Result<Reply> queue(Call& call) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  PLOVRIN_TRY(auto order, listOrder(call, {{"updated", true}, {"name", false}, {"rating", true}}));
  std::string status = call.queryValue("status").value_or("");
  // An empty status means the same as none: the planned topics. An unknown one is refused instead
  // of giving an empty list.
  if (status.empty()) status = "planned";
  if (!isOneOf(status, kStatuses)) {
    return fieldError("status", fmt::format("The status must be {}.", listed(kStatuses)));
  }
  std::string kind = call.queryValue("kind").value_or("");
  std::string only = call.queryValue("category").value_or("");
  std::string search = searchOf(call);

  PLOVRIN_TRY(auto categories, allVisibleCategories(call));
  // Serves twice: its keys are the categories searched, and its rows later give each item its
  // category's name, kind, space and scale without another query.
  std::map<int64_t, CategoryRow> queued;
  std::string ids;
  for (const auto& category : categories) {
    if (!only.empty() && category.pid != only) continue;
    // A category without a kind counts as an empty one, so any kind filter leaves it out.
    if (!kind.empty() && category.kind.value_or("") != kind) continue;
    // The ids are integers from the category rows, not text from the request, and are written
    // straight into the SQL because the length of the list varies.
    ids += (ids.empty() ? "" : ",") + std::to_string(category.id);
    queued.emplace(category.id, category);
  }
  JSON list = JSON::array();
  // With no category left there is nothing to query, so the reply is an empty list with a total of
  // 0.
  if (queued.empty()) return jsonReply(JSON{{"items", std::move(list)}, {"meta", pageMeta(page, 0)}});

  // ?1 the caller, ?2 the status, ?3 the folded search. Ties keep the order of the categories
  // (by id), then of the topics in each (by id). Counted and paged in tracking's own indexes: a
  // row's topic_category is its topic's category while the topic is not in the trash
  // (derived_schema.h). The names (topic_names, topic_name_index.h) are read only for a search or
  // a sort by name, the caller's latest ratings (latest_ratings) only for a sort by rating.
  std::string inQueue = "k.user_id = ?1 AND k.status = ?2 AND k.topic_category IN (" + ids + ") ";
  if (!search.empty()) {
    // The name index has to be up to date before the condition below reads topic_names.
    PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
    inQueue +=
        "AND EXISTS (SELECT 1 FROM topic_names n WHERE n.topic_id = k.topic_id AND instr(n.search_name, ?3) "
        "> 0) ";
  } else {
    inQueue += "AND ?3 IS NULL ";  // every statement binds ?3
  }
  std::vector<Param> params{call.me().id, status, search.empty() ? Param(nullptr) : Param(folded(search))};
  // Counts with the same condition and parameters as the page queries, so the total in the reply
  // agrees with what paging through gives.
  PLOVRIN_TRY(auto count, call.db.one("SELECT COUNT(*) AS n FROM tracking k WHERE " + inQueue, params));
  int64_t total = count ? count->integer("n") : 0;
  std::string direction = order.descending ? " DESC" : " ASC";
  int64_t size = page.perPage;
  // Widened before multiplying, so a very high page number does not overflow an int. Page 3 of 2
  // per page starts at 4.
  int64_t offset = int64_t{page.page - 1} * page.perPage;
  // The topic ids of `sql` (a query of ids from the queue, ?4 the limit, ?5 the offset).
  auto idsOf = [&](const std::string& sql, int64_t limit, int64_t from) -> Result<std::vector<int64_t>> {
    std::vector<int64_t> found;
    // In SQLite a negative limit means no limit at all, so it must not reach the query.
    if (limit <= 0) return found;
    std::vector<Param> all = params;
    // The order matters: the limit becomes ?4 and the offset ?5, after the three shared
    // parameters.
    all.emplace_back(limit);
    all.emplace_back(from);
    PLOVRIN_TRY(auto rows, call.db.query(sql, all));
    for (const auto& row : rows) found.push_back(row.integer("id"));
    return found;
  };
  std::vector<int64_t> pageIds;
  if (order.sort == "rating") {
    // The rated topics by their latest score (latest_ratings' index), and the unrated ones, whose
    // score counts as -1, below them; each part by category and id within one score.
    // (lr.category_id is k.topic_category: the topic's; ties by category and topic in either
    // direction come in the order of an index, latest_ratings_by_user_score or its _down.)
    std::string rated =
        "SELECT k.topic_id AS id FROM latest_ratings lr CROSS JOIN tracking k ON k.user_id = ?1 "
        "AND k.topic_id = lr.topic_id WHERE lr.user_id = ?1 AND " +
        inQueue + "ORDER BY lr.score" + direction + ", lr.category_id, lr.topic_id LIMIT ?4 OFFSET ?5";
    // Shared by the query for the unrated topics and by their count. If the two differed, the
    // offset into the second part would be wrong.
    std::string unratedWhere = "FROM tracking k WHERE " + inQueue +
                               "AND NOT EXISTS (SELECT 1 FROM latest_ratings lr WHERE lr.user_id = ?1 AND "
                               "lr.topic_id = k.topic_id) ";
    std::string unrated = "SELECT k.topic_id AS id " + unratedWhere +
                          "ORDER BY k.topic_category, k.topic_id LIMIT ?4 OFFSET ?5";
    std::optional<int64_t> unratedTotal;
    // Called only when the first part does not fill the page, so pages that lie wholly in the
    // first part cost no extra count.
    auto unratedCount = [&]() -> Result<int64_t> {
      if (!unratedTotal) {
        PLOVRIN_TRY(auto row, call.db.one("SELECT COUNT(*) AS n " + unratedWhere, params));
        unratedTotal = row ? row->integer("n") : 0;
      }
      return *unratedTotal;
    };
    // An unrated topic counts as lowest, so the unrated part comes last when descending and first
    // when ascending.
    const std::string& first = order.descending ? rated : unrated;
    const std::string& second = order.descending ? unrated : rated;
    PLOVRIN_TRY(auto head, idsOf(first, size, offset));
    pageIds = std::move(head);
    if (static_cast<int64_t>(pageIds.size()) < size) {
      PLOVRIN_TRY(auto unratedTopics, unratedCount());
      int64_t firstTotal = order.descending ? total - unratedTopics : unratedTopics;
      // Fills the rest of the page from the second part. With 4 rated topics, 1 unrated and 3 per
      // page, descending page 2 has offset 3: the first part gives 1 topic, and the second is
      // asked for 2 from max(0, 3 - 4) = 0. On page 3 the offset is 6, so the second part is read
      // from 6 - 4 = 2 and gives none.
      PLOVRIN_TRY(auto tail, idsOf(second, size - static_cast<int64_t>(pageIds.size()),
                                   std::max<int64_t>(0, offset - firstTotal)));
      pageIds.insert(pageIds.end(), tail.begin(), tail.end());
    }
  } else if (order.sort == "name") {
    PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
    // All names in order (topic_names_in_order or its _down), each looked up in the queue: a page
    // reads about as many names as the queue's share of the library asks.
    PLOVRIN_TRY(auto found, idsOf("SELECT k.topic_id AS id FROM topic_names n CROSS JOIN tracking k ON "
                                  "k.user_id = ?1 AND k.topic_id = n.topic_id WHERE " +
                                      inQueue + "ORDER BY n.sort_name" + direction +
                                      ", n.category_id, n.topic_id LIMIT ?4 OFFSET ?5",
                                  size, offset));
    pageIds = std::move(found);
  } else {
    PLOVRIN_TRY(auto found,
                idsOf("SELECT k.topic_id AS id FROM tracking k WHERE " + inQueue + "ORDER BY k.updated_at" +
                          direction + ", k.topic_category, k.topic_id LIMIT ?4 OFFSET ?5",
                      size, offset));
    pageIds = std::move(found);
  }
  // The ids go in as one JSON array. json_each gives each its position as the key, and ordering by
  // that key restores the page's order, which the joins alone would not promise. The left join
  // keeps unrated topics in the list.
  JSON idList = pageIds;
  PLOVRIN_TRY(
      auto rows,
      call.db.query("SELECT t.pid, t.name, t.category_id, k.status, k.progress_current, k.progress_total, "
                    "k.progress_unit, k.started_at, k.finished_at, k.updated_at AS tracked_at, lr.score "
                    "FROM json_each(?2) p JOIN tracking k ON k.user_id = ?1 AND k.topic_id = p.value "
                    "JOIN topics t ON t.id = k.topic_id "
                    "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = t.id ORDER BY p.key",
                    {call.me().id, idList.dump()}));
  for (const auto& row : rows) {
    // at() throws on an unknown id. It relies on the queue conditions having let through only
    // topics whose category is in this map.
    const CategoryRow& category = queued.at(row.integer("category_id"));
    auto score = row.optReal("score");
    list.push_back(JSON{{"id", row.text("pid")},
                        {"name", row.text("name")},
                        {"categoryId", category.pid},
                        {"categoryName", category.name},
                        {"kind", optionalText(category.kind)},
                        {"spaceId", category.spaceID ? JSON(category.spacePid) : JSON(nullptr)},
                        {"spaceName", category.spaceID ? JSON(category.spaceName) : JSON(nullptr)},
                        {"rating", score ? scoreJSON(*score) : JSON(nullptr)},
                        {"scaleMax", category.scale.max},
                        {"tracking", trackingJSONOf(row)},
                        {"updatedAt", isoTime(row.integer("tracked_at"))}});
  }
  // The total is that of the whole queue, not of this page's items.
  return jsonReply(JSON{{"items", std::move(list)}, {"meta", pageMeta(page, static_cast<size_t>(total))}});
}

}  // namespace

// Makes the row if there is none, then one update serves new and existing rows alike. The status
// is not checked here, so callers pass one that is already known to be valid, as setStatus does.
Status applyStatus(const Call& call, const TopicRow& topic, const std::string& status) {
  PLOVRIN_TRY(auto row, trackingRow(call, topic.id));
  // Kept from before the update, because both the event and the test for a real change need the
  // old value.
  std::optional<std::string> before = row ? row->optText("status") : std::nullopt;
  std::string today = dateOf(call.now);
  if (!row) {
    PLOVRIN_CHECK(call.db.exec("INSERT INTO tracking (user_id, topic_id, updated_at) VALUES (?, ?, ?)",
                               {call.me().id, topic.id, call.now}));
  }
  // The right-hand sides see the row as it was before the update. So the start is dated once and
  // kept, while the finish is dated on each change into "finished" and not when finished is set
  // again. IS NOT is used because it also holds for a null status, where <> would not.
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE tracking SET status = ?, updated_at = ?, "
      "started_at = CASE WHEN ? = 'in_progress' AND started_at IS NULL THEN ? ELSE started_at END, "
      "finished_at = CASE WHEN ? = 'finished' AND status IS NOT 'finished' THEN ? ELSE finished_at END "
      "WHERE user_id = ? AND topic_id = ?",
      {status, call.now, status, today, status, today, call.me().id, topic.id}));
  // Setting the same status again records no event, though updated_at has moved, which brings the
  // topic forward in the queue sorted by update.
  if (before == status) return ok();
  return recordEvent(call, topic.id, "status", JSON{{"from", optionalText(before)}, {"to", status}});
}

// Every route asks for a signed-in caller, because the handlers all work on that caller's own rows
// through call.me().
void addTrackingRoutes(Router& router) {
  router.add("PUT", "/v1/categories/{category}/topics/{topic}/status", Access::signedIn, setStatus);
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}/status", Access::signedIn, clearStatus);
  router.add("PUT", "/v1/categories/{category}/topics/{topic}/progress", Access::signedIn, setProgress);
  router.add("GET", "/v1/tracking", Access::signedIn, queue);
}

}  // namespace plovrin::sandbox
