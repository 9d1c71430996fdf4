/*
 * Lets signed-in users react to ratings and notes they may see, one reaction per person and
 * subject. Each route first resolves its path through reactionSubject, which checks visibility and
 * yields the ReactionSubject that the queries are keyed on. Adding goes through react, which
 * stores the row and notifies the subject's owner. Adding and removing both answer with a fresh
 * summary read after the change.
 */
#include "sandbox/social/reactions.h"

#include <fmt/format.h>

#include "sandbox/library/rules.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/social/notifications.h"
#include "sandbox/social/people.h"
#include "sandbox/social/seen_ratings.h"

namespace plovrin::sandbox {

namespace {

// Serves both to check input and to build the counts. If a word is dropped from here, stored rows
// with it still count in the total but no longer show under counts.
const Words kReactions = {"agree", "love", "curious", "surprised", "funny"};

// A written note on a topic that the caller may see, and the note itself is for the topic's
// readers (or the caller's own).
constexpr const char* kNoteSeenSelect =
    "SELECT n.id, n.user_id, t.name AS topic_name FROM notes n JOIN topics t ON t.id = n.topic_id "
    "JOIN categories c ON c.id = t.category_id LEFT JOIN spaces s ON s.id = c.space_id "
    "WHERE n.pid = ?2 AND n.kind = 'note' AND n.deleted = 0 AND t.deleted_at IS NULL AND c.deleted_at IS "
    "NULL "
    "AND (n.visibility = 'topic' OR n.user_id = ?1) "
    "AND ((c.space_id IS NULL AND c.owner_id = ?1) OR (c.space_id IS NOT NULL AND s.deleted_at IS NULL AND "
    "EXISTS (SELECT 1 FROM space_members m WHERE m.space_id = c.space_id AND m.user_id = ?1)) OR ";

// Two "love" and one "funny" give counts of love 2 and funny 1, with a total of 3. Reactions
// nobody chose are left out of counts, and mine stays null when the caller has none.
Result<JSON> summaryJSON(const Call& call, const ReactionSubject& subject) {
  PLOVRIN_TRY(auto rows, call.db.query("SELECT reaction, user_id FROM reactions WHERE subject_kind = ? AND "
                                       "subject_id = ?",
                                       {subject.kind, subject.id}));
  JSON counts = JSON::object();
  JSON mine = nullptr;
  for (const auto& reaction : kReactions) {
    int64_t n = 0;
    for (const auto& row : rows) {
      if (row.text("reaction") != reaction) continue;
      ++n;
      // Set at most once, since a user has one row per subject.
      if (row.integer("user_id") == call.me().id) mine = std::string(reaction);
    }
    if (n > 0) counts[std::string(reaction)] = n;
  }
  return JSON{{"counts", std::move(counts)}, {"total", rows.size()}, {"mine", std::move(mine)}};
}

Result<ReactionSubject> subjectOfRoute(const Call& call) {
  return reactionSubject(call, call.param("kind"), call.param("subject"));
}

// People the caller knows are named; the reactions of others are only counted.
Result<bool> knownTo(const Call& call, int64_t userID) {
  // The caller's own reaction is always named. Friendship is tried before the shared space, which
  // saves the join for friends.
  if (userID == call.me().id) return true;
  PLOVRIN_TRY(auto friends, areFriends(call.db, call.me().id, userID));
  if (friends) return true;
  return shareASpace(call.db, call.me().id, userID);
}

Result<Reply> listReactions(Call& call) {
  PLOVRIN_TRY(auto subject, subjectOfRoute(call));
  // Earliest first. Changing a reaction renews created_at, which moves that person to the end.
  PLOVRIN_TRY(auto rows, call.db.query("SELECT user_id, reaction FROM reactions WHERE subject_kind = ? AND "
                                       "subject_id = ? ORDER BY created_at, user_id",
                                       {subject.kind, subject.id}));
  JSON people = JSON::array();
  int64_t hidden = 0;
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto known, knownTo(call, row.integer("user_id")));
    PLOVRIN_TRY(auto user, userByID(call.db, row.integer("user_id")));
    // An account that is not found counts as hidden too, so people and hiddenCount together add up
    // to the number of reactions.
    if (!known || !user) {
      ++hidden;
      continue;
    }
    JSON json = personJSON(*user);
    json["reaction"] = row.text("reaction");
    people.push_back(std::move(json));
  }
  return jsonReply(JSON{{"data", JSON{{"people", std::move(people)}, {"hiddenCount", hidden}}}});
}

Result<Reply> addReaction(Call& call) {
  PLOVRIN_TRY(auto subject, subjectOfRoute(call));
  Problems problems;
  Fields fields(call.body, problems);
  std::string reaction = fields.text("reaction").value_or("");
  // A missing reaction is read as an empty string, which is not in the list and so is refused. The
  // has() test avoids a second message when reading the field has already recorded one.
  if (!isOneOf(reaction, kReactions) && !problems.has("reaction")) {
    problems.add("reaction", fmt::format("The reaction must be {}.", listed(kReactions)));
  }
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_CHECK(react(call, subject, reaction));
  PLOVRIN_TRY(auto summary, summaryJSON(call, subject));
  return jsonReply(JSON{{"message", "Reacted."}, {"data", std::move(summary)}});
}

Result<Reply> removeReaction(Call& call) {
  PLOVRIN_TRY(auto subject, subjectOfRoute(call));
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM reactions WHERE subject_kind = ? AND subject_id = ? AND user_id = ?",
                   {subject.kind, subject.id, call.me().id}));
  // changes() tells whether the DELETE removed a row, so it is read before another write can
  // replace the number. Removing a reaction that is not there still succeeds.
  std::string message = call.db.changes() > 0 ? "Reaction taken back." : "You had no reaction there.";
  PLOVRIN_TRY(auto summary, summaryJSON(call, subject));
  return jsonReply(JSON{{"message", message}, {"data", std::move(summary)}});
}

}  // namespace

// The kind from the path is also what is stored as subject_kind, which keeps a rating and a note
// with the same id apart. Renaming "ratings" or "notes" here would cut existing rows off from
// their subjects.
Result<ReactionSubject> reactionSubject(const Call& call, const std::string& kind, const std::string& pid) {
  if (kind == "ratings") {
    PLOVRIN_TRY(auto rating, ratingSeen(call.db, call.me().id, pid));
    if (!rating) return notFound(fmt::format("There is no rating {} that you can see.", pid));
    return ReactionSubject{kind, rating->id, rating->userID, "rating of " + rating->topicName};
  }
  if (kind == "notes") {
    // The select ends inside an open parenthesis after OR; kProfileShows and the ")" complete it.
    // The note's topic must then be in the caller's own category, in a live space they belong to,
    // or shown by that last condition.
    PLOVRIN_TRY(auto note,
                call.db.one(std::string(kNoteSeenSelect) + kProfileShows + ")", {call.me().id, pid}));
    if (!note) return notFound(fmt::format("There is no note {} that you can see.", pid));
    return ReactionSubject{kind, note->integer("id"), note->integer("user_id"),
                           "note on " + note->text("topic_name")};
  }
  return notFound(fmt::format("Reactions are on ratings and notes, not {}.", kind));
}

// Writes the caller's reaction and tells the owner. Callers pass a subject from reactionSubject
// and a word already checked against kReactions, as neither is checked again here.
Status react(const Call& call, const ReactionSubject& subject, const std::string& reaction) {
  PLOVRIN_TRY(auto before,
              call.db.one("SELECT reaction FROM reactions WHERE subject_kind = ? AND subject_id = ? AND "
                          "user_id = ?",
                          {subject.kind, subject.id, call.me().id}));
  // Sending the same reaction again ends here, so it neither renews created_at nor notifies the
  // owner twice.
  if (before && before->text("reaction") == reaction) return ok();
  // Going from "love" to "funny" updates the one row, so the total stays the same. The upsert
  // depends on a unique key over subject_kind, subject_id and user_id.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO reactions (subject_kind, subject_id, user_id, reaction, created_at) VALUES "
                   "(?1, ?2, ?3, ?4, ?5) ON CONFLICT (subject_kind, subject_id, user_id) DO UPDATE SET "
                   "reaction = ?4, created_at = ?5",
                   {subject.kind, subject.id, call.me().id, reaction, call.now}));
  // Reacting to one's own rating or note is stored but sends no notification.
  if (subject.ownerID == call.me().id) return ok();
  const User& me = call.me();
  // The subject's wording completes the sentence, as in "Kit reacted love to your rating of
  // Arrival."
  return notify(call, subject.ownerID,
                NewNotification{"reaction", "New reaction",
                                fmt::format("{} reacted {} to your {}.", me.name, reaction, subject.what),
                                profilePathOf(me.username)});
}

// The names in braces must match those subjectOfRoute asks for. All three routes need a signed-in
// caller, because visibility and ownership are judged by call.me().
void addReactionRoutes(Router& router) {
  router.add("GET", "/v1/reactions/{kind}/{subject}", Access::signedIn, listReactions);
  router.add("PUT", "/v1/reactions/{kind}/{subject}", Access::signedIn, addReaction);
  router.add("DELETE", "/v1/reactions/{kind}/{subject}", Access::signedIn, removeReaction);
}

}  // namespace plovrin::sandbox
