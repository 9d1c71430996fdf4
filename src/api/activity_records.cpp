/*
 * Ties the members of the notification, feed, stats and recap records to their JSON names, one
 * description per record. toJSON prints the members in the order listed here, so moving a field
 * changes the output. Records nest through their members, as Recap holds Headline and RecapTopic,
 * and a renamed field shows wherever its record is contained. Members marked kOmitEmpty vanish
 * from the output when empty; the others are printed even when empty or null.
 */
#include "api/activity_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// A member of the reply that no field names, such as "extra", is dropped and never printed. One
// the reply leaves out keeps the default of its struct, so {"id": "n1"} gives Read as false.
PLOVRIN_RECORD(Notification, field("id", &Notification::ID), field("title", &Notification::Title),
               field("message", &Notification::Message), field("createdAt", &Notification::CreatedAt),
               field("read", &Notification::Read))

PLOVRIN_RECORD(FeedEntry, field("id", &FeedEntry::ID), field("type", &FeedEntry::Type),
               field("occurredAt", &FeedEntry::OccurredAt), field("message", &FeedEntry::Message),
               field("score", &FeedEntry::Score))

PLOVRIN_RECORD(Feed, field("entries", &Feed::Entries), field("nextCursor", &Feed::NextCursor, kOmitEmpty))

PLOVRIN_RECORD(Headline, field("ratings", &Headline::Ratings), field("finished", &Headline::Finished),
               field("averageScore", &Headline::AverageScore), field("activeDays", &Headline::ActiveDays),
               field("longestStreak", &Headline::LongestStreak))

PLOVRIN_RECORD(StatsPeriod, field("key", &StatsPeriod::Key), field("year", &StatsPeriod::Year))

PLOVRIN_RECORD(TopCategory, field("id", &TopCategory::ID), field("name", &TopCategory::Name),
               field("ratings", &TopCategory::Ratings), field("average", &TopCategory::Average))

PLOVRIN_RECORD(Stats, field("period", &Stats::Period), field("headline", &Stats::Headline),
               field("topCategories", &Stats::TopCategories))

PLOVRIN_RECORD(RecapTopic, field("id", &RecapTopic::ID), field("name", &RecapTopic::Name),
               field("category", &RecapTopic::Category), field("categoryId", &RecapTopic::CategoryID),
               field("score", &RecapTopic::Score))

PLOVRIN_RECORD(Recap, field("year", &Recap::Year), field("isShared", &Recap::IsShared),
               field("shareUrl", &Recap::ShareURL, kOmitEmpty), field("owner", &Recap::Owner),
               field("headline", &Recap::Headline), field("topRated", &Recap::TopRated),
               field("bestDiscovery", &Recap::BestDiscovery), field("chapters", &Recap::Chapters, kOmitEmpty))

}  // namespace plovrin::api
