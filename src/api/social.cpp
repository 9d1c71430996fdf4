/*
 * Turns each call about friends, profiles, recommendations or reactions into one request through
 * the Client and decodes the reply into a record. Names and ids pass through the path helpers
 * before a path is sent, and the member named at the end of a read says where in the reply the
 * record sits. The changes either return the Client's outcome alone, pair it with a record from
 * "data", or keep just that record. Nothing is held between calls, and a failed request or decode
 * returns at once with its error.
 */
#include "api/social.h"

#include <array>
#include <string_view>
#include <utility>

#include "api/lists.h"
#include "api/record_reply.h"

namespace plovrin::api {

// The shapes of replies read here and nowhere else. They are not in an unnamed namespace because
// only their decoders are used, and an unused encoder there is a warning of its own.
namespace social_replies {

// What the service sends in "data" when a recommendation is taken.
struct AcceptedRecommendation {
  // Qualified because the member has the type's own name; a bare Topic would change meaning inside
  // the struct.
  api::Topic Topic;
};
PLOVRIN_RECORD(AcceptedRecommendation, field("topic", &AcceptedRecommendation::Topic))

// What the service sends in "data" when a rating's topic is planned.
struct PlannedFromRating {
  PlannedTopic Topic;
  // Used by PlanFromRating only when the reply itself carries no message.
  std::string Message;
};
PLOVRIN_RECORD(PlannedFromRating, field("topic", &PlannedFromRating::Topic),
               field("message", &PlannedFromRating::Message))

}  // namespace social_replies

namespace {

using social_replies::AcceptedRecommendation;
using social_replies::PlannedFromRating;

// The views must point at text that outlives the table, as the string literals below do.
struct FriendRoute {
  std::string_view action;
  std::string_view method;
  std::string_view tail;  // after friends/{username}; empty for the friendship itself
};

// "request" and "cancel" share a tail and differ only by method. A new row needs the array's size
// raised and the action added to the error text in Befriend.
constexpr std::array<FriendRoute, 5> kFriendRoutes{{
    {"request", "POST", "request"},
    {"accept", "POST", "accept"},
    {"decline", "POST", "decline"},
    {"cancel", "DELETE", "request"},
    {"remove", "DELETE", ""},
}};

// Both the kind and the id come from the command line, so both are escaped.
std::string reactionPath(const std::string& kind, const std::string& subjectID) {
  // Kind ".." with id "r/1" gives reactions/%2E%2E/r%2F1, so neither can add or climb a path
  // level.
  return "reactions/" + escapePathSegment(kind) + "/" + escapePathSegment(subjectID);
}

std::string profilePath(const std::string& username) { return pathOf({"profiles", username}); }

// A change whose reply carries the record under "data"; the reply's message is not wanted.
template <class T>
Result<T> dataOfChange(Client& client, const Context& ctx, std::string_view method, const std::string& path,
                       const JSONBody& body) {
  T record{};
  PLOVRIN_TRY(auto response, client.Do(ctx, method, path, {}, body));
  // A reply whose "data" cannot be decoded into T fails the call, although the service has already
  // answered the change.
  PLOVRIN_CHECK(pick(response, into(record), {"data"}));
  return record;
}

}  // namespace

// ---- friends and profiles ----

Result<Friends> GetFriends(Client& client, const Context& ctx, const std::string& search) {
  Query query;
  // An empty search sends no parameter at all, rather than an empty one.
  if (!search.empty()) query["search"] = {search};
  Friends friends;
  PLOVRIN_CHECK(client.get(ctx, "friends", query, into(friends), {"friendsPage"}));
  return friends;
}

Result<std::vector<FriendSuggestion>> FriendSuggestions(Client& client, const Context& ctx) {
  std::vector<FriendSuggestion> suggestions;
  PLOVRIN_CHECK(client.get(ctx, "friends/suggestions", {}, into(suggestions), {"data"}));
  return suggestions;
}

Result<Outcome> Befriend(Client& client, const Context& ctx, const std::string& username,
                         const std::string& action) {
  // Actions match exactly, case included, and the request is made from the first matching row.
  for (const auto& route : kFriendRoutes) {
    if (route.action != action) continue;
    std::string path = pathOf({"friends", username});
    // The tail is a constant from the table, so it is added unescaped; skipping an empty one keeps
    // "remove" at friends/mara with no trailing slash.
    if (!route.tail.empty()) path += "/" + std::string(route.tail);
    return client.change(ctx, route.method, path);
  }
  return Error("unknown friend action: " + action + " (request, accept, decline, cancel or remove)");
}

Result<Profile> GetProfile(Client& client, const Context& ctx, const std::string& username) {
  Profile profile;
  PLOVRIN_CHECK(client.get(ctx, profilePath(username), {}, into(profile), {"profile"}));
  return profile;
}

Result<Comparison> Compare(Client& client, const Context& ctx, const std::string& username) {
  Comparison comparison;
  // No member is named here because "person" and "comparison" both sit at the reply's top level.
  PLOVRIN_CHECK(client.get(ctx, profilePath(username) + "/compare", {}, into(comparison)));
  return comparison;
}

// ---- recommendations ----

Result<Recommendations> GetRecommendations(Client& client, const Context& ctx) {
  Recommendations recommendations;
  PLOVRIN_CHECK(client.get(ctx, "recommendations", {}, into(recommendations), {"inbox"}));
  return recommendations;
}

Result<Changed<Topic>> AcceptRecommendation(Client& client, const Context& ctx,
                                            const std::string& recommendationID,
                                            const std::string& categoryID) {
  PLOVRIN_TRY(auto accepted, changeInto<AcceptedRecommendation>(
                                 client, ctx, "POST", pathOf({"recommendations", recommendationID, "accept"}),
                                 JSON{{"category", categoryID}}, {"data"}));
  return Changed<Topic>{std::move(accepted.Value.Topic), std::move(accepted.Outcome)};
}

Result<Outcome> DismissRecommendation(Client& client, const Context& ctx,
                                      const std::string& recommendationID) {
  return client.change(ctx, "POST", pathOf({"recommendations", recommendationID, "dismiss"}));
}

Result<Outcome> Recommend(Client& client, const Context& ctx, const std::string& topicID,
                          const std::vector<std::string>& usernames, const std::string& note) {
  // The recipients go out even when the list is empty; only the note is optional.
  JSON body{{"recipients", usernames}};
  if (!note.empty()) body["note"] = note;
  return client.change(ctx, "POST", pathOf({"topics", topicID, "recommendations"}), body);
}

// ---- reactions ----

Result<Reactions> GetReactions(Client& client, const Context& ctx, const std::string& kind,
                               const std::string& subjectID) {
  Reactions reactions;
  PLOVRIN_CHECK(client.get(ctx, reactionPath(kind, subjectID), {}, into(reactions), {"data"}));
  return reactions;
}

Result<ReactionSummary> React(Client& client, const Context& ctx, const std::string& kind,
                              const std::string& subjectID, const std::string& reaction) {
  return dataOfChange<ReactionSummary>(client, ctx, "PUT", reactionPath(kind, subjectID),
                                       JSON{{"reaction", reaction}});
}

Result<ReactionSummary> Unreact(Client& client, const Context& ctx, const std::string& kind,
                                const std::string& subjectID) {
  // The empty braces send no body, unlike the {} object that PlanFromRating sends.
  return dataOfChange<ReactionSummary>(client, ctx, "DELETE", reactionPath(kind, subjectID), {});
}

Result<Changed<PlannedTopic>> PlanFromRating(Client& client, const Context& ctx, const std::string& ratingID,
                                             const std::string& categoryID) {
  // Without a category the body is still an object, so that the service picks one.
  JSON body = JSON::object();
  if (!categoryID.empty()) body["category"] = categoryID;
  PLOVRIN_TRY(auto planned,
              changeInto<PlannedFromRating>(client, ctx, "POST", reactionPath("ratings", ratingID) + "/plan",
                                            body, {"data"}));
  Changed<PlannedTopic> result{std::move(planned.Value.Topic), std::move(planned.Outcome)};
  // Moving the topic out above left this separate member intact, so it can still be taken here.
  if (result.Outcome.Message.empty()) result.Outcome.Message = std::move(planned.Value.Message);
  return result;
}

}  // namespace plovrin::api
