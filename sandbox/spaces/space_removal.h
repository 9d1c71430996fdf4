// Deleting a space for good: no trash item, and nothing brings it back. Its library (the
// categories, topics, ratings, notes and collections in it) goes with it, and so do its members,
// invitations, invite links and picture.
#pragma once

#include "sandbox/spaces/space_standing.h"

namespace plovrin::sandbox {

Status removeSpaceForGood(const Call& call, const SpaceStanding& space);

}  // namespace plovrin::sandbox
