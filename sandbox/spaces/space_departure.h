// A topic leaving its space: the ratings, notes and tracking that the space's other members
// gave it were given to the space, under the space's visibility. A move that would take them
// into a library outside the space (the mover's own, or another space) would show them where
// their authors never put them and take the topic from them, so such a topic stays; copying it
// takes only the mover's own.
#pragma once

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// Whether moving `topic` from `from` to `to` would take someone else's ratings, notes or
// tracking (those in the trash too: they would come back where the topic went) out of the space.
Result<bool> movesOthersDataOutOfSpace(const Call& call, const CategoryRow& from, const CategoryRow& to,
                                       const TopicRow& topic);

// The reason a topic that holds other members' data is left where it is, for bulk replies.
inline constexpr const char* kOthersDataStays =
    "it holds other members' ratings, notes or tracking; copy it instead";

}  // namespace plovrin::sandbox
