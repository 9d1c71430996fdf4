// A space as the service sends it: its name, who sees it, the caller's role, its counts, and
// the address of its picture.
#pragma once

#include "sandbox/spaces/space_standing.h"

namespace plovrin::sandbox {

// {"id", "name", "description", "visibility", "role", "membersCount", "categoriesCount",
// "topicsCount", "collectionsCount", "avatarUrl"}; the role is "" for a visitor and the
// picture's address null when it has none.
Result<JSON> spaceRecordJSON(const Call& call, const SpaceStanding& space);

}  // namespace plovrin::sandbox
