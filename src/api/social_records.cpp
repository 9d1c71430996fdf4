/*
 * Ties the members of each record between people to the JSON keys the service uses. Each entry
 * pairs a key with a pointer to a member, and the same table serves both directions: the Client
 * fills a record from a reply through it, and toJSON prints the record by it. Records nest, so
 * Friends reaches its Friend and FriendRequest items through their own tables, and Profile does
 * the same with its user, stats, lists and ratings. A key appears here only as text, so a misspelt
 * one still compiles and shows up as a member that is never filled.
 */
#include "api/social_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// The order of the fields is the order of the keys in the printed JSON, so moving one changes the
// output of `--json`. An optional member without a value prints as null, as "friendsSince" does
// here, unless its field carries kOmitEmpty: "suggestedCategoryId" in Recommendation is the one
// that does, and its key then disappears. Members renamed in C++ keep the service's key:
// FriendList is "friends", Taste is "comparison" and Received is "recommendations". A new member
// of a record needs its own field entry, or it is neither read nor printed.
PLOVRIN_RECORD(Friend, field("name", &Friend::Name), field("username", &Friend::Username),
               field("friendsSince", &Friend::FriendsSince), field("overlap", &Friend::Overlap),
               field("agreement", &Friend::Agreement))

PLOVRIN_RECORD(FriendRequest, field("name", &FriendRequest::Name),
               field("username", &FriendRequest::Username), field("createdAt", &FriendRequest::CreatedAt))

PLOVRIN_RECORD(PersonRelationship, field("state", &PersonRelationship::State))

PLOVRIN_RECORD(PersonFound, field("name", &PersonFound::Name), field("username", &PersonFound::Username),
               field("relationship", &PersonFound::Relationship))

PLOVRIN_RECORD(FriendSuggestion, field("name", &FriendSuggestion::Name),
               field("username", &FriendSuggestion::Username), field("overlap", &FriendSuggestion::Overlap),
               field("agreement", &FriendSuggestion::Agreement),
               field("mutualFriends", &FriendSuggestion::MutualFriends),
               field("sharedSpaces", &FriendSuggestion::SharedSpaces))

PLOVRIN_RECORD(Friends, field("friends", &Friends::FriendList),
               field("pendingRequests", &Friends::PendingRequests),
               field("sentRequests", &Friends::SentRequests), field("searchResults", &Friends::SearchResults))

PLOVRIN_RECORD(ProfileUser, field("name", &ProfileUser::Name), field("username", &ProfileUser::Username),
               field("bio", &ProfileUser::Bio), field("location", &ProfileUser::Location),
               field("website", &ProfileUser::Website), field("joinedAt", &ProfileUser::JoinedAt))

PLOVRIN_RECORD(ProfileStats, field("categories", &ProfileStats::Categories),
               field("topics", &ProfileStats::Topics), field("ratings", &ProfileStats::Ratings),
               field("collections", &ProfileStats::Collections))

PLOVRIN_RECORD(PublicList, field("id", &PublicList::ID), field("name", &PublicList::Name),
               field("topicsCount", &PublicList::TopicsCount))

PLOVRIN_RECORD(ProfileRating, field("id", &ProfileRating::ID), field("topic", &ProfileRating::Topic),
               field("topicId", &ProfileRating::TopicID), field("categoryId", &ProfileRating::CategoryID),
               field("category", &ProfileRating::Category), field("score", &ProfileRating::Score),
               field("scaleMax", &ProfileRating::ScaleMax),
               field("experiencedAt", &ProfileRating::ExperiencedAt))

PLOVRIN_RECORD(Profile, field("user", &Profile::User), field("isOwnProfile", &Profile::IsOwnProfile),
               field("connectionStatus", &Profile::ConnectionStatus),
               field("canCompareTaste", &Profile::CanCompareTaste), field("stats", &Profile::Stats),
               field("publicCategories", &Profile::PublicCategories),
               field("publicCollections", &Profile::PublicCollections),
               field("recentRatings", &Profile::RecentRatings), field("showcase", &Profile::Showcase))

PLOVRIN_RECORD(TasteMatch, field("overlap", &TasteMatch::Overlap), field("agreement", &TasteMatch::Agreement),
               field("reliable", &TasteMatch::Reliable), field("agreements", &TasteMatch::Agreements),
               field("disagreements", &TasteMatch::Disagreements), field("theyLoved", &TasteMatch::TheyLoved),
               field("kinds", &TasteMatch::Kinds))

PLOVRIN_RECORD(Comparison, field("person", &Comparison::Person), field("comparison", &Comparison::Taste))

PLOVRIN_RECORD(RecommendedTopic, field("id", &RecommendedTopic::ID), field("name", &RecommendedTopic::Name),
               field("categoryName", &RecommendedTopic::CategoryName))

PLOVRIN_RECORD(Recommendation, field("id", &Recommendation::ID), field("status", &Recommendation::Status),
               field("note", &Recommendation::Note), field("createdAt", &Recommendation::CreatedAt),
               field("sender", &Recommendation::Sender), field("topic", &Recommendation::Topic),
               field("suggestedCategoryId", &Recommendation::SuggestedCategoryID, kOmitEmpty))

PLOVRIN_RECORD(SentTopic, field("id", &SentTopic::ID), field("name", &SentTopic::Name))

PLOVRIN_RECORD(SentRecommendation, field("id", &SentRecommendation::ID),
               field("createdAt", &SentRecommendation::CreatedAt),
               field("recipient", &SentRecommendation::Recipient), field("topic", &SentRecommendation::Topic),
               field("outcome", &SentRecommendation::Outcome), field("score", &SentRecommendation::Score))

PLOVRIN_RECORD(RecommendationDestination, field("id", &RecommendationDestination::ID),
               field("name", &RecommendationDestination::Name),
               field("kind", &RecommendationDestination::Kind),
               field("spaceName", &RecommendationDestination::SpaceName))

PLOVRIN_RECORD(Recommendations, field("recommendations", &Recommendations::Received),
               field("categories", &Recommendations::Categories), field("sent", &Recommendations::Sent))

PLOVRIN_RECORD(Reactor, field("name", &Reactor::Name), field("username", &Reactor::Username),
               field("reaction", &Reactor::Reaction))

PLOVRIN_RECORD(Reactions, field("people", &Reactions::People), field("hiddenCount", &Reactions::HiddenCount))

PLOVRIN_RECORD(ReactionSummary, field("counts", &ReactionSummary::Counts),
               field("total", &ReactionSummary::Total), field("mine", &ReactionSummary::Mine))

PLOVRIN_RECORD(PlannedTopic, field("id", &PlannedTopic::ID), field("name", &PlannedTopic::Name),
               field("categoryId", &PlannedTopic::CategoryID),
               field("categoryName", &PlannedTopic::CategoryName))

}  // namespace plovrin::api
