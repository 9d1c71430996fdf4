// Deleting for good: the rows of a record and of everything that only means something with
// it are removed, not marked, together with the trash items that could have brought them back.
// Used by purging and emptying the trash, and by the trash's own expiry.
#pragma once

#include <cstdint>

#include "sandbox/library_upkeep/trash.h"

namespace plovrin::sandbox {

Status eraseRating(Database& db, int64_t ratingID);
// The topic with its ratings, notes, tracking, cover, work link and places in collections.
Status eraseTopic(Database& db, int64_t topicID);
// The category with every topic it holds (also those in the trash) and its dimensions.
Status eraseCategory(Database& db, int64_t categoryID);
// The collection with its places and tiers; its topics stay where they are.
Status eraseCollection(Database& db, int64_t collectionID);

// Erases what the item holds and the item itself.
Status eraseTrashItem(Database& db, const TrashItemRow& item);

// Erases every item, of anyone, that has waited its 30 days; gives how many there were.
Result<int64_t> eraseExpiredTrash(Database& db, int64_t now);

}  // namespace plovrin::sandbox
