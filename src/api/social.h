// The endpoints between people: the friends page and friend suggestions, friend requests and
// their answers, profiles, taste comparisons, recommendations sent between friends, reactions on
// ratings and notes, and putting the topic of someone's rating on the user's planned list.
// Usernames, ids and reaction kinds are escaped as one path segment each, taken as given (a
// leading "@" is the commands' to drop). Errors are those of the Client, passed up unchanged.
//
// The reads GetFriends, GetProfile, GetRecommendations and GetReactions are named so: a function
// named like the record it returns would hide the record's type in this namespace.
#pragma once

#include <string>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/library_records.h"
#include "api/social_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// ---- friends and profiles ----

// GET friends: the user's friends and requests, and the people found when search is not empty.
Result<Friends> GetFriends(Client& client, const Context& ctx, const std::string& search);
// GET friends/suggestions: people the user may know ([] when none).
Result<std::vector<FriendSuggestion>> FriendSuggestions(Client& client, const Context& ctx);
// One step of a friendship with the person: action is "request", "accept", "decline", "cancel"
// (withdraws a request sent) or "remove" (ends the friendship). Any other action is an error and
// sends nothing.
Result<Outcome> Befriend(Client& client, const Context& ctx, const std::string& username,
                         const std::string& action);
Result<Profile> GetProfile(Client& client, const Context& ctx, const std::string& username);
// How the user's taste compares with the person's.
Result<Comparison> Compare(Client& client, const Context& ctx, const std::string& username);

// ---- recommendations ----

// The recommendations received and sent, and the categories one can be taken into.
Result<Recommendations> GetRecommendations(Client& client, const Context& ctx);
// Takes a recommendation into the category; gives the topic made there.
Result<Changed<Topic>> AcceptRecommendation(Client& client, const Context& ctx,
                                            const std::string& recommendationID,
                                            const std::string& categoryID);
Result<Outcome> DismissRecommendation(Client& client, const Context& ctx,
                                      const std::string& recommendationID);
// Recommends the user's topic to the people named; the note goes only when it is not empty.
Result<Outcome> Recommend(Client& client, const Context& ctx, const std::string& topicID,
                          const std::vector<std::string>& usernames, const std::string& note);

// ---- reactions ----

// A reaction's subject is named by its kind, "ratings" or "notes", and its id.
Result<Reactions> GetReactions(Client& client, const Context& ctx, const std::string& kind,
                               const std::string& subjectID);
// Sets the user's reaction (one of agree, love, curious, surprised, funny; it replaces one given
// before). The summary after the change is returned; the reply's message is not.
Result<ReactionSummary> React(Client& client, const Context& ctx, const std::string& kind,
                              const std::string& subjectID, const std::string& reaction);
// Takes the user's reaction back.
Result<ReactionSummary> Unreact(Client& client, const Context& ctx, const std::string& kind,
                                const std::string& subjectID);
// Copies the topic of someone's rating into the user's library as planned: into the category when
// one is given, else into the one the service finds fits best. The outcome's message is the
// reply's, or the one inside its data when the reply has none.
Result<Changed<PlannedTopic>> PlanFromRating(Client& client, const Context& ctx, const std::string& ratingID,
                                             const std::string& categoryID);

}  // namespace plovrin::api
