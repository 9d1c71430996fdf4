// The records between people as the client gives them and `--json` prints them: friends and
// friend requests, people found and suggested, profiles and their ratings, taste comparisons,
// recommendations received and sent, and reactions on ratings and notes.
//
// Where a record stands for a person, that person's "name" and "username" come first, at the
// record's own level. Members whose record would share their name are renamed (noted beside
// them); their JSON keys stay the service's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/lists.h"
#include "api/person.h"
#include "support/record.h"

namespace plovrin::api {

// ---- friends ----

struct Friend {
  std::string Name;                         // "name"
  std::string Username;                     // "username"
  std::optional<std::string> FriendsSince;  // "friendsSince": a date-time
  int Overlap = 0;                          // "overlap": how many things both rated
  std::optional<double> Agreement;          // "agreement": the share of agreement, in percent
};
PLOVRIN_DECLARE_RECORD(Friend);

struct FriendRequest {
  std::string Name;                      // "name"
  std::string Username;                  // "username"
  std::optional<std::string> CreatedAt;  // "createdAt"
};
PLOVRIN_DECLARE_RECORD(FriendRequest);

// How the signed-in user stands to someone.
struct PersonRelationship {
  std::string State;  // "state": words joined by "_", such as "request_sent"
};
PLOVRIN_DECLARE_RECORD(PersonRelationship);

// A person found by a search of the friends page.
struct PersonFound {
  std::string Name;                 // "name"
  std::string Username;             // "username"
  PersonRelationship Relationship;  // "relationship"
};
PLOVRIN_DECLARE_RECORD(PersonFound);

struct FriendSuggestion {
  std::string Name;                 // "name"
  std::string Username;             // "username"
  int Overlap = 0;                  // "overlap"
  std::optional<double> Agreement;  // "agreement": percent
  int MutualFriends = 0;            // "mutualFriends"
  int SharedSpaces = 0;             // "sharedSpaces"
};
PLOVRIN_DECLARE_RECORD(FriendSuggestion);

// The friends page. Every list is [] when the service leaves it out.
struct Friends {
  std::vector<Friend> FriendList;              // "friends"
  std::vector<FriendRequest> PendingRequests;  // "pendingRequests": sent to the user
  std::vector<FriendRequest> SentRequests;     // "sentRequests": the user sent them
  std::vector<PersonFound> SearchResults;      // "searchResults"
};
PLOVRIN_DECLARE_RECORD(Friends);

// ---- profiles ----

struct ProfileUser {
  std::string Name;                     // "name"
  std::string Username;                 // "username"
  std::optional<std::string> Bio;       // "bio"
  std::optional<std::string> Location;  // "location"
  std::optional<std::string> Website;   // "website"
  std::optional<std::string> JoinedAt;  // "joinedAt"
};
PLOVRIN_DECLARE_RECORD(ProfileUser);

struct ProfileStats {
  int Categories = 0;   // "categories"
  int Topics = 0;       // "topics"
  int Ratings = 0;      // "ratings"
  int Collections = 0;  // "collections"
};
PLOVRIN_DECLARE_RECORD(ProfileStats);

// A category or collection someone shows on their profile.
struct PublicList {
  std::string ID;       // "id"
  std::string Name;     // "name"
  int TopicsCount = 0;  // "topicsCount"
};
PLOVRIN_DECLARE_RECORD(PublicList);

struct ProfileRating {
  std::string ID;                            // "id": the rating's id
  std::string Topic;                         // "topic": the topic's name
  std::string TopicID;                       // "topicId"
  std::string CategoryID;                    // "categoryId"
  std::string Category;                      // "category": the category's name
  Number Score;                              // "score"
  std::optional<int> ScaleMax;               // "scaleMax": the top of the category's scale
  std::optional<std::string> ExperiencedAt;  // "experiencedAt": a date
};
PLOVRIN_DECLARE_RECORD(ProfileRating);

struct Profile {
  ProfileUser User;                             // "user"
  bool IsOwnProfile = false;                    // "isOwnProfile"
  std::optional<std::string> ConnectionStatus;  // "connectionStatus": words joined by "_"; "none" for none
  bool CanCompareTaste = false;                 // "canCompareTaste"
  ProfileStats Stats;                           // "stats"
  std::vector<PublicList> PublicCategories;     // "publicCategories"
  std::vector<PublicList> PublicCollections;    // "publicCollections"
  std::vector<ProfileRating> RecentRatings;     // "recentRatings"
  std::vector<ProfileRating> Showcase;          // "showcase"
};
PLOVRIN_DECLARE_RECORD(Profile);

// How two people's ratings compare. The four lists are passed through as the service sent their
// items, so that `--json` shows whatever the service puts in them.
struct TasteMatch {
  int Overlap = 0;                              // "overlap"
  std::optional<double> Agreement;              // "agreement": percent
  bool Reliable = false;                        // "reliable": enough in common to be sure
  std::vector<plovrin::RawJSON> Agreements;     // "agreements"
  std::vector<plovrin::RawJSON> Disagreements;  // "disagreements"
  std::vector<plovrin::RawJSON> TheyLoved;      // "theyLoved"
  std::vector<plovrin::RawJSON> Kinds;          // "kinds"
};
PLOVRIN_DECLARE_RECORD(TasteMatch);

struct Comparison {
  api::Person Person;  // "person"
  TasteMatch Taste;    // "comparison" (renamed: a member cannot be called like its record)
};
PLOVRIN_DECLARE_RECORD(Comparison);

// ---- recommendations ----

// The topic of a recommendation received, as the sender has it.
struct RecommendedTopic {
  std::string ID;                           // "id"
  std::string Name;                         // "name"
  std::optional<std::string> CategoryName;  // "categoryName": the sender's category
};
PLOVRIN_DECLARE_RECORD(RecommendedTopic);

// A recommendation received.
struct Recommendation {
  std::string ID;                                  // "id"
  std::string Status;                              // "status"
  std::optional<std::string> Note;                 // "note"
  std::optional<std::string> CreatedAt;            // "createdAt"
  api::Person Sender;                              // "sender"
  RecommendedTopic Topic;                          // "topic"
  std::optional<std::string> SuggestedCategoryID;  // "suggestedCategoryId", left out when absent
};
PLOVRIN_DECLARE_RECORD(Recommendation);

// The topic of a recommendation sent.
struct SentTopic {
  std::string ID;    // "id"
  std::string Name;  // "name"
};
PLOVRIN_DECLARE_RECORD(SentTopic);

struct SentRecommendation {
  std::string ID;                        // "id"
  std::optional<std::string> CreatedAt;  // "createdAt"
  api::Person Recipient;                 // "recipient"
  SentTopic Topic;                       // "topic"
  std::string Outcome;                   // "outcome": what became of it
  std::optional<double> Score;           // "score"
};
PLOVRIN_DECLARE_RECORD(SentRecommendation);

// A category a recommendation can be taken into.
struct RecommendationDestination {
  std::string ID;                        // "id"
  std::string Name;                      // "name"
  std::optional<std::string> Kind;       // "kind"
  std::optional<std::string> SpaceName;  // "spaceName"
};
PLOVRIN_DECLARE_RECORD(RecommendationDestination);

// What friends recommended and what the user sent. Received and Sent are [] when the service
// leaves them out; Categories stays absent then (null in JSON), as the service leaves it.
struct Recommendations {
  std::vector<Recommendation> Received;  // "recommendations" (renamed: the record's own name)
  std::optional<std::vector<RecommendationDestination>> Categories;  // "categories"
  std::vector<SentRecommendation> Sent;                              // "sent"
};
PLOVRIN_DECLARE_RECORD(Recommendations);

// ---- reactions ----

struct Reactor {
  std::string Name;      // "name"
  std::string Username;  // "username"
  std::string Reaction;  // "reaction": agree, love, curious, surprised or funny
};
PLOVRIN_DECLARE_RECORD(Reactor);

struct Reactions {
  std::vector<Reactor> People;  // "people"
  int HiddenCount = 0;          // "hiddenCount": reactions of people the user cannot see
};
PLOVRIN_DECLARE_RECORD(Reactions);

// The reactions on one rating or note after the user's change.
struct ReactionSummary {
  Tally Counts;                     // "counts": reaction to count
  int Total = 0;                    // "total"
  std::optional<std::string> Mine;  // "mine": the user's own reaction
};
PLOVRIN_DECLARE_RECORD(ReactionSummary);

// The topic put on the user's planned list from someone's rating.
struct PlannedTopic {
  std::string ID;                           // "id"
  std::string Name;                         // "name"
  std::optional<std::string> CategoryID;    // "categoryId"
  std::optional<std::string> CategoryName;  // "categoryName"
};
PLOVRIN_DECLARE_RECORD(PlannedTopic);

}  // namespace plovrin::api
