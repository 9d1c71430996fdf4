// What the lists read that SQL itself keeps up to date from the rows it follows, so that a page
// of a list is read through an index instead of worked out topic by topic:
//  - latest_ratings: each person's latest rating of each topic they rated (as kNewestRatingsFirst
//    orders a topic's ratings), with its score, the score as lists show it, its day and the
//    topic's category; kept by triggers on ratings and topics;
//  - collection_topics.topic_library: the library a place's topic is alive in (its category's
//    owner, or minus its space), null while the topic or its category is in the trash; kept by
//    triggers on collection_topics, topics and categories;
//  - collection_sizes: how many places put in by hand each collection has, by that library;
//  - category_sizes: how many topics each category holds that are not in the trash;
//  - tracking.topic_category: the category of a tracked topic, null while it is in the trash.
// The triggers are plain SQL, stored in the database file, so they follow every change, whatever
// route or other tool makes it (one that replaces rows with INSERT OR REPLACE needs SQLite's
// recursive_triggers on, as the sandbox's connection has it, for the DELETE triggers to see the
// rows replaced). A file from before gets them, filled from its rows, when it opens.
#pragma once

#include <cstdint>
#include <optional>

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Makes the tables, the columns, their indexes and triggers when they are missing, and fills them
// from the rows there are. Needs the tables of createSchema (it is called from there).
Status createDerivedSchema(Database& db);

// For a bulk load in one transaction (the bench seed): drops the triggers and the indexes of what
// they keep, so that rows go in without them, and then fills the tables and the columns anew from
// all the rows and makes the indexes and triggers again, which costs less than the triggers and
// the indexes for each row. (A column already as a trigger would set it is not written again.)
Status suspendDerivedTriggers(Database& db);
Status resumeDerivedTriggers(Database& db);

// The library of a collection as collection_topics.topic_library names it: the owner's id, or
// minus the space's id.
int64_t topicLibraryOf(int64_t ownerID, std::optional<int64_t> spaceID);

}  // namespace plovrin::sandbox
