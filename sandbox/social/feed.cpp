// The activity feed: ratings, status changes and notes, newest first, by cursor. The user's own
// feed holds their own activity, their friends' and that in their spaces, each only where the
// user may see the topic (a friend's private category stays out); a space's feed holds the
// activity in that space, for its members only.
#include <fmt/format.h>

#include "sandbox/library/access.h"
#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/paging.h"
#include "sandbox/social/seen_ratings.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kFeedExcerpt = 100;

// An entry's place in the feed is one number: its time, then its row id (below 2^31) for
// entries of the same second. The cursor carries the place of the last entry of a page. The index
// notes_by_place (store/schema.cpp) is on this very expression, so a page is read newest first
// from it and nothing is sorted.
// ?1 the reader, ?2 the place to continue after (or null), ?3 the page size plus one.
constexpr const char* kFeedSelect =
    "SELECT n.id, n.pid, n.kind, n.body, n.spoiler, n.event, n.user_id, n.created_at, "
    "(n.created_at * 2147483648 + n.id) AS place, u.name AS author_name, u.username AS author_username, "
    "t.pid AS topic_pid, t.name AS topic_name, c.pid AS category_pid, c.name AS category_name, c.scale_max, "
    "r.pid AS rating_pid, r.score "
    "FROM notes n JOIN users u ON u.id = n.user_id JOIN topics t ON t.id = n.topic_id "
    "JOIN categories c ON c.id = t.category_id LEFT JOIN spaces s ON s.id = c.space_id "
    "LEFT JOIN ratings r ON r.id = n.rating_id "
    "WHERE n.kind IN ('rating', 'status', 'note') AND n.parent_id IS NULL AND n.deleted = 0 "
    "AND t.deleted_at IS NULL AND c.deleted_at IS NULL AND (n.rating_id IS NULL OR r.deleted_at IS NULL) "
    "AND (n.visibility = 'topic' OR n.user_id = ?1) AND (?2 IS NULL OR (n.created_at * 2147483648 + n.id) < "
    "?2) ";

// The topic is the reader's own, in a space of the reader's, or shown to them on its owner's profile.
constexpr const char* kFeedTopicSeenStart =
    "AND ((c.space_id IS NULL AND c.owner_id = ?1) OR (c.space_id IS NOT NULL AND s.deleted_at IS NULL AND "
    "EXISTS "
    "(SELECT 1 FROM space_members m WHERE m.space_id = c.space_id AND m.user_id = ?1)) OR ";

std::string statusWords(const std::string& status, const std::string& who, const std::string& topic) {
  if (status == "planned") return fmt::format("{} put {} on the list.", who, topic);
  if (status == "in_progress") return fmt::format("{} started {}.", who, topic);
  if (status == "finished") return fmt::format("{} finished {}.", who, topic);
  if (status == "paused") return fmt::format("{} paused {}.", who, topic);
  if (status == "dropped") return fmt::format("{} dropped {}.", who, topic);
  return fmt::format("{} stopped tracking {}.", who, topic);
}

// The first words of a note, cut at a character boundary.
std::string excerptOf(const std::string& body) {
  if (body.size() <= kFeedExcerpt) return body;
  size_t cut = kFeedExcerpt;
  while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
  return body.substr(0, cut) + "…";
}

JSON feedEntryJSON(const Call& call, const Row& row) {
  std::string kind = row.text("kind");
  std::string who = row.integer("user_id") == call.me().id ? "You" : row.text("author_name");
  std::string topic = row.text("topic_name");
  JSON json{{"id", row.text("pid")}, {"type", kind}, {"occurredAt", isoTime(row.integer("created_at"))}};
  JSON score = nullptr;
  if (kind == "rating") {
    json["id"] = row.text("rating_pid");
    score = scoreJSON(row.real("score"));
    json["message"] = fmt::format("{} rated {} {}/{} in {}.", who, topic, score.dump(),
                                  row.integer("scale_max"), row.text("category_name"));
  } else if (kind == "status") {
    JSON event = JSON::parse(row.text("event"), nullptr, false);
    std::string to = event.is_object() && event.contains("to") && event["to"].is_string()
                         ? event["to"].get<std::string>()
                         : "";
    json["message"] = statusWords(to, who, topic);
  } else if (row.integer("spoiler") != 0) {
    json["message"] = fmt::format("{} wrote a note on {} (it gives something away).", who, topic);
  } else {
    json["message"] = fmt::format("{} wrote on {}: {}", who, topic, excerptOf(row.text("body")));
  }
  json["score"] = std::move(score);
  json["user"] = JSON{{"name", row.text("author_name")}, {"username", row.text("author_username")}};
  json["topic"] =
      JSON{{"id", row.text("topic_pid")}, {"name", topic}, {"categoryId", row.text("category_pid")}};
  return json;
}

// A page of the feed whose entries `scope` (an AND clause over ?1 and `params` from ?4 on) picks.
Result<Reply> feedPage(const Call& call, const std::string& scope, std::vector<Param> params) {
  PLOVRIN_TRY(auto request, cursorRequest(call));
  std::vector<Param> all{call.me().id, request.after, request.perPage + 1};
  all.insert(all.end(), params.begin(), params.end());
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kFeedSelect) + kFeedTopicSeenStart + kProfileShows + ") " +
                                           scope + " ORDER BY place DESC LIMIT ?3",
                                       all));
  JSON entries = JSON::array();
  JSON next = nullptr;
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(request.perPage); ++i) {
    entries.push_back(feedEntryJSON(call, rows[i]));
    if (i + 1 == static_cast<size_t>(request.perPage) && rows.size() > i + 1) {
      next = encodeCursor(rows[i].integer("place"));
    }
  }
  return jsonReply(JSON{{"data", std::move(entries)},
                        {"meta", JSON{{"per_page", request.perPage}, {"nextCursor", next}}}});
}

Result<Reply> ownFeed(Call& call) {
  return feedPage(
      call,
      "AND (n.user_id = ?1 OR n.user_id IN (SELECT friend_id FROM friendships WHERE user_id = ?1) OR "
      "c.space_id IN (SELECT space_id FROM space_members WHERE user_id = ?1))",
      {});
}

Result<Reply> spaceFeed(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  return feedPage(call, "AND c.space_id = ?4", {space.id});
}

}  // namespace

void addFeedRoutes(Router& router) {
  router.add("GET", "/v1/feed", Access::signedIn, ownFeed);
  router.add("GET", "/v1/spaces/{space}/feed", Access::signedIn, spaceFeed);
}

}  // namespace plovrin::sandbox
