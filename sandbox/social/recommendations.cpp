// Recommendations between friends: sending one of one's topics with a note, the inbox of those
// received (with the categories they can be taken into) and those sent (with what became of
// them), taking one into a category as planned, and setting one aside.
#include "sandbox/social/recommendations.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/social/notifications.h"
#include "sandbox/social/people.h"
#include "sandbox/social/planned_topics.h"
#include "sandbox/social/seen_ratings.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Inclusive: a note of 1000 passes, and one of 1001 is refused under the field "note".
constexpr size_t kRecommendationNoteLimit = 1000;

struct RecommendedThing {
  CategoryRow category;
  TopicRow topic;
};

// A topic of any category the caller can see, else 404.
Result<RecommendedThing> topicToRecommend(const Call& call, const std::string& pid) {
  // Whether a topic can be seen depends first on its category, so the category's pid is looked up
  // here with no check on the caller. The two calls below do the checking.
  PLOVRIN_TRY(auto row, call.db.one("SELECT c.pid FROM topics t JOIN categories c ON c.id = t.category_id "
                                    "WHERE t.pid = ? AND t.deleted_at IS NULL",
                                    {pid}));
  if (!row) return notFound(fmt::format("There is no topic {} that you can see.", pid));
  // A category that fails here gives the same words as a topic that does not exist, so the answer
  // does not reveal that a hidden topic is there.
  auto category = visibleCategory(call, row->text("pid"));
  if (!category) return notFound(fmt::format("There is no topic {} that you can see.", pid));
  PLOVRIN_TRY(auto topic, visibleTopic(call, *category, pid));
  return RecommendedThing{*category, topic};
}

// Reads the list of usernames and gathers a problem for each bad entry under its position, such as
// "recipients.1", so that one answer names them all. A database error ends the work at once. On
// success the list has at least one user, each of them once, in the order given.
Result<std::vector<User>> recipientsOf(const Call& call) {
  Problems problems;
  // A missing list becomes null, which is not an array, and so gets the same refusal as an empty
  // one. The conditional makes a temporary, and binding it to a const reference keeps it alive
  // until the method returns.
  const JSON& given = call.body.contains("recipients") ? call.body.at("recipients") : JSON();
  if (!given.is_array() || given.empty()) {
    return fieldError("recipients", "Name the friends to recommend it to.");
  }
  std::vector<User> recipients;
  for (size_t i = 0; i < given.size(); ++i) {
    std::string field = fmt::format("recipients.{}", i);
    if (!given[i].is_string()) {
      problems.add(field, "A recipient is a username.");
      continue;
    }
    std::string name = given[i].get<std::string>();
    // Only one leading @ is dropped, so "@robin" and "robin" name the same person. The messages
    // put the @ back.
    if (name.rfind('@', 0) == 0) name.erase(0, 1);
    PLOVRIN_TRY(auto user, userNamed(call.db, name));
    if (!user) {
      problems.add(field, fmt::format("There is no one called @{}.", name));
      continue;
    }
    PLOVRIN_TRY(auto friends, areFriends(call.db, call.me().id, user->id));
    if (!friends) {
      problems.add(field,
                   fmt::format("@{} is not your friend; recommend things to friends.", user->username));
      continue;
    }
    // Compared by id and not by the text given: "@robin" and "robin" in one request make one
    // recipient, who then gets one recommendation.
    if (std::none_of(recipients.begin(), recipients.end(), [&](const User& u) { return u.id == user->id; })) {
      recipients.push_back(*user);
    }
  }
  // One bad entry refuses the whole request, so a list with some friends left out is not handed
  // on.
  PLOVRIN_CHECK(problems.status());
  return recipients;
}

// The topic, the recipients and the note are all checked before the first row is written, so a
// refused request recommends nothing to anyone. The note is looked at last: its problem is
// reported only once the recipients are in order.
Result<Reply> recommend(Call& call) {
  PLOVRIN_TRY(auto thing, topicToRecommend(call, call.param("topic")));
  PLOVRIN_TRY(auto recipients, recipientsOf(call));
  Problems problems;
  Fields fields(call.body, problems);
  std::optional<std::string> note = fields.text("note");
  // A note of nothing but blanks counts as no note. Any other note is measured and stored as it
  // was sent, with its outer blanks.
  if (note && trimmed(*note).empty()) note.reset();
  if (note && note->size() > kRecommendationNoteLimit) {
    problems.add("note", fmt::format("The note may be at most {} characters.", kRecommendationNoteLimit));
  }
  PLOVRIN_CHECK(problems.status());
  std::string names;
  for (size_t i = 0; i < recipients.size(); ++i) {
    const User& recipient = recipients[i];
    PLOVRIN_CHECK(recommendTopic(call, thing.topic, recipient, note));
    // The last name is joined with "and", the earlier ones with commas. With three recipients, i =
    // 1 gives ", " and i = 2 gives " and ", as in "A, B and C".
    if (i > 0) names += i + 1 == recipients.size() ? " and " : ", ";
    names += recipient.name;
  }
  return jsonReply(JSON{{"message", fmt::format("Recommended {} to {}.", thing.topic.name, names)}}, 201);
}

// The caller's own category of the same kind as the sender's, to suggest taking it into.
Result<std::optional<std::string>> suggestedCategory(const Call& call,
                                                     const std::optional<std::string>& kind) {
  // A category without a kind has nothing to match on, so there is no suggestion.
  if (!kind) return std::optional<std::string>();
  // Categories in a space are left out. Where several of the caller's own fit, the one with the
  // lowest id is taken, so the suggestion stays the same from one request to the next.
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT pid FROM categories WHERE owner_id = ? AND space_id IS NULL AND kind = ? "
                          "AND deleted_at IS NULL ORDER BY id LIMIT 1",
                          {call.me().id, *kind}));
  if (!row) return std::optional<std::string>();
  return std::optional<std::string>(row->text("pid"));
}

// The topic made on accepting is joined with LEFT JOIN because a pending or dismissed
// recommendation has none, and a plain join would drop those rows. A null made_deleted therefore
// means either no such topic or one not deleted; outcomeOf checks created_topic_id first to tell
// them apart. The sender's topic is joined without looking at deleted_at.
constexpr const char* kRecommendationSelect =
    "SELECT r.*, t.pid AS topic_pid, t.name AS topic_name, c.name AS category_name, c.kind AS category_kind, "
    "ct.pid AS made_pid, ct.deleted_at AS made_deleted "
    "FROM recommendations r JOIN topics t ON t.id = r.topic_id JOIN categories c ON c.id = t.category_id "
    "LEFT JOIN topics ct ON ct.id = r.created_topic_id ";

// Only pending ones are listed, so accepting or dismissing one takes it out of the inbox. The id
// settles the order of those created at the same time.
Result<JSON> receivedJSON(const Call& call) {
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kRecommendationSelect) +
                                           "WHERE r.recipient_id = ? AND r.status = 'pending' "
                                           "ORDER BY r.created_at DESC, r.id DESC",
                                       {call.me().id}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto sender, userByID(call.db, row.integer("sender_id")));
    JSON json{{"id", row.text("pid")},
              {"status", row.text("status")},
              {"note", optionalText(row.optText("note"))},
              {"createdAt", isoTime(row.integer("created_at"))},
              {"sender", personJSON(*sender)},
              {"topic", JSON{{"id", row.text("topic_pid")},
                             {"name", row.text("topic_name")},
                             {"categoryName", row.text("category_name")}}}};
    // Without a suggestion the key is absent from the JSON, not null.
    PLOVRIN_TRY(auto suggested, suggestedCategory(call, row.optText("category_kind")));
    if (suggested) json["suggestedCategoryId"] = *suggested;
    list.push_back(std::move(json));
  }
  return list;
}

// What became of a recommendation sent, and the recipient's score when the sender may see it.
Result<std::pair<std::string, JSON>> outcomeOf(const Call& call, const Row& row) {
  // "rated" is never stored: it is worked out here when an accepted recommendation led to a topic
  // that still exists and that the recipient has rated. In the other cases the stored status is
  // the outcome and the score is null.
  std::string status = row.text("status");
  if (status != "accepted" || row.isNull("created_topic_id") || !row.isNull("made_deleted")) {
    return std::make_pair(status, JSON(nullptr));
  }
  // The newest rating is picked without regard to who may see it, and only then is its visibility
  // checked. The sender thus learns that the topic was rated even when the score is withheld, and
  // an older rating that the sender could see does not stand in for a newer hidden one.
  PLOVRIN_TRY(auto latest,
              call.db.one("SELECT r.pid FROM ratings r WHERE r.topic_id = ? AND r.user_id = ? AND "
                          "r.deleted_at IS NULL " +
                              std::string(kNewestRatingsFirst) + " LIMIT 1",
                          {row.integer("created_topic_id"), row.integer("recipient_id")}));
  if (!latest) return std::make_pair(status, JSON(nullptr));
  PLOVRIN_TRY(auto seen, ratingSeen(call.db, call.me().id, latest->text("pid")));
  return std::make_pair(std::string("rated"), seen ? scoreJSON(seen->score) : JSON(nullptr));
}

// There is no filter on status, so those answered stay in the sender's list with their outcome.
Result<JSON> sentJSON(const Call& call) {
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kRecommendationSelect) +
                                           "WHERE r.sender_id = ? ORDER BY r.created_at DESC, r.id DESC",
                                       {call.me().id}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto recipient, userByID(call.db, row.integer("recipient_id")));
    PLOVRIN_TRY(auto outcome, outcomeOf(call, row));
    list.push_back(JSON{{"id", row.text("pid")},
                        {"createdAt", isoTime(row.integer("created_at"))},
                        {"recipient", personJSON(*recipient)},
                        {"topic", JSON{{"id", row.text("topic_pid")}, {"name", row.text("topic_name")}}},
                        {"outcome", outcome.first},
                        {"score", outcome.second}});
  }
  return list;
}

Result<Reply> recommendationInbox(Call& call) {
  PLOVRIN_TRY(auto received, receivedJSON(call));
  PLOVRIN_TRY(auto sent, sentJSON(call));
  PLOVRIN_TRY(auto categories, allVisibleCategories(call));
  // These include categories of the caller's spaces, not just their own; spaceName is null for a
  // category outside a space.
  JSON destinations = JSON::array();
  for (const auto& category : categories) {
    destinations.push_back(JSON{{"id", category.pid},
                                {"name", category.name},
                                {"kind", optionalText(category.kind)},
                                {"spaceName", category.spaceID ? JSON(category.spaceName) : JSON(nullptr)}});
  }
  return jsonReply(JSON{{"inbox", JSON{{"recommendations", std::move(received)},
                                       {"categories", std::move(destinations)},
                                       {"sent", std::move(sent)}}}});
}

// A recommendation the caller received that still waits for an answer.
Result<Row> pendingRecommendation(const Call& call) {
  // The recipient is part of the lookup, so someone else's recommendation, even one the caller
  // sent, is a 404 just like an unknown id.
  PLOVRIN_TRY(auto row,
              call.db.one(std::string(kRecommendationSelect) + "WHERE r.pid = ? AND r.recipient_id = ?",
                          {call.param("recommendation"), call.me().id}));
  if (!row) return notFound(fmt::format("You have no recommendation {}.", call.param("recommendation")));
  // Each recommendation is answered once: accepting or dismissing it a second time ends here.
  if (row->text("status") != "pending") {
    return refuse(422, fmt::format("This recommendation was {} already.", row->text("status")));
  }
  return *row;
}

// The recommendation and the category are both checked before anything is planned, so a wrong
// category leaves the recommendation pending and it can be accepted again. The topic's name is the
// one the sender's topic has now, read through the join, and not a copy kept from when it was
// sent.
Result<Reply> acceptRecommendation(Call& call) {
  PLOVRIN_TRY(auto recommendation, pendingRecommendation(call));
  PLOVRIN_TRY(auto category, destinationCategory(call, "category"));
  // The shared select does not carry the description, so it is fetched here. The join has already
  // found this topic's row by the same id.
  PLOVRIN_TRY(auto description, call.db.one("SELECT description FROM topics WHERE id = ?",
                                            {recommendation.integer("topic_id")}));
  PLOVRIN_TRY(auto topic, planTopic(call, category, recommendation.text("topic_name"),
                                    description->optText("description")));
  // This has to follow planTopic, whose topic id it stores. outcomeOf later goes from
  // created_topic_id to the recipient's ratings, so without it the sender would not see "rated".
  PLOVRIN_CHECK(
      call.db.exec("UPDATE recommendations SET status = 'accepted', created_topic_id = ?, answered_at = ? "
                   "WHERE id = ?",
                   {topic.id, call.now, recommendation.integer("id")}));
  PLOVRIN_TRY(auto json, topicListJSON(call, category, topic));
  return jsonReply(JSON{{"message", fmt::format("{} is in {}, planned.", topic.name, category.name)},
                        {"data", JSON{{"topic", std::move(json)}}}},
                   201);
}

// No topic is made and created_topic_id is not set, so outcomeOf reports the plain status
// "dismissed" to the sender.
Result<Reply> dismissRecommendation(Call& call) {
  PLOVRIN_TRY(auto recommendation, pendingRecommendation(call));
  PLOVRIN_CHECK(call.db.exec("UPDATE recommendations SET status = 'dismissed', answered_at = ? WHERE id = ?",
                             {call.now, recommendation.integer("id")}));
  return jsonReply(JSON{{"message", fmt::format("Set {} aside.", recommendation.text("topic_name"))}});
}

}  // namespace

// Stores the recommendation as pending and then notifies the recipient. It does not check
// friendship, the visibility of the topic or the length of the note; recommend does that
// beforehand, and another caller has to see to it as well.
Status recommendTopic(const Call& call, const TopicRow& topic, const User& recipient,
                      const std::optional<std::string>& note) {
  PLOVRIN_TRY(auto pid, newBareID(call.db, "recommendations", "rec_"));
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO recommendations (pid, sender_id, recipient_id, topic_id, note, status, "
                   "created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?)",
                   {pid, call.me().id, recipient.id, topic.id, note, call.now}));
  return notify(
      call, recipient.id,
      NewNotification{"recommendation", "New recommendation",
                      fmt::format("{} recommends {}.", call.me().name, topic.name), "/recommendations"});
}

// The names in braces are the keys the handlers pass to call.param, so a change to one must be
// made in both places.
void addRecommendationRoutes(Router& router) {
  router.add("GET", "/v1/recommendations", Access::signedIn, recommendationInbox);
  router.add("POST", "/v1/topics/{topic}/recommendations", Access::signedIn, recommend);
  router.add("POST", "/v1/recommendations/{recommendation}/accept", Access::signedIn, acceptRecommendation);
  router.add("POST", "/v1/recommendations/{recommendation}/dismiss", Access::signedIn, dismissRecommendation);
}

}  // namespace plovrin::sandbox
