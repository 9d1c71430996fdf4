// The records of what happened to and around the user, as the client gives them and `--json`
// prints them: notifications and a page of them with the unread count, the activity feed, stats
// for a period and yearly recaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/lists.h"
#include "api/person.h"
#include "support/record.h"

namespace plovrin::api {

// ---- notifications and the feed ----

struct Notification {
  std::string ID;         // "id"
  std::string Title;      // "title"
  std::string Message;    // "message"
  std::string CreatedAt;  // "createdAt": a date-time
  bool Read = false;      // "read"
};
PLOVRIN_DECLARE_RECORD(Notification);

// One page of notifications and how many are unread in all. It is a List, so the page loops of
// the commands follow it; the commands print its items, never the whole of it.
struct Inbox : List<Notification> {
  int Unread = 0;
};

struct FeedEntry {
  std::string ID;               // "id"
  std::string Type;             // "type"
  std::string OccurredAt;       // "occurredAt": a date-time
  std::string Message;          // "message": the entry in words
  std::optional<double> Score;  // "score"
};
PLOVRIN_DECLARE_RECORD(FeedEntry);

struct Feed {
  std::vector<FeedEntry> Entries;  // "entries"
  std::string NextCursor;          // "nextCursor", left out when empty: empty on the last page
};
PLOVRIN_DECLARE_RECORD(Feed);

// ---- stats and recaps ----

// The figures at the top of stats and recaps.
struct Headline {
  int Ratings = 0;                     // "ratings"
  int Finished = 0;                    // "finished"
  std::optional<double> AverageScore;  // "averageScore": out of 10
  int ActiveDays = 0;                  // "activeDays"
  int LongestStreak = 0;               // "longestStreak": days
};
PLOVRIN_DECLARE_RECORD(Headline);

struct StatsPeriod {
  std::string Key;          // "key", such as "this_year"
  std::optional<int> Year;  // "year"
};
PLOVRIN_DECLARE_RECORD(StatsPeriod);

struct TopCategory {
  std::string ID;                 // "id"
  std::string Name;               // "name"
  int Ratings = 0;                // "ratings"
  std::optional<double> Average;  // "average": out of 10
};
PLOVRIN_DECLARE_RECORD(TopCategory);

struct Stats {
  StatsPeriod Period;                      // "period"
  api::Headline Headline;                  // "headline"
  std::vector<TopCategory> TopCategories;  // "topCategories"
};
PLOVRIN_DECLARE_RECORD(Stats);

struct RecapTopic {
  std::string ID;          // "id"
  std::string Name;        // "name"
  std::string Category;    // "category": the category's name
  std::string CategoryID;  // "categoryId"
  Number Score;            // "score": out of 10
};
PLOVRIN_DECLARE_RECORD(RecapTopic);

struct Recap {
  int Year = 0;                             // "year"
  bool IsShared = false;                    // "isShared": published on the owner's profile
  std::string ShareURL;                     // "shareUrl", left out when empty
  api::Person Owner;                        // "owner"
  api::Headline Headline;                   // "headline"
  std::vector<RecapTopic> TopRated;         // "topRated"
  std::optional<RecapTopic> BestDiscovery;  // "bestDiscovery"
  // "chapters": passed through as the service sent it; left out when absent.
  plovrin::RawJSON Chapters;
};
PLOVRIN_DECLARE_RECORD(Recap);

}  // namespace plovrin::api
