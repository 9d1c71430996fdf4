// Becoming a member of a space, by an accepted invitation or an invite link, and the people a
// space's membership routes name.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/spaces/space_standing.h"

namespace plovrin::sandbox {

// Makes the caller a member; an invitation waiting for them in the space is answered by it.
Status joinSpace(const Call& call, const SpaceStanding& space);

// The account named by a username as people type it: a leading "@" is allowed, case is not
// minded. Nothing when there is none.
Result<std::optional<User>> accountNamed(const Call& call, const std::string& username);

}  // namespace plovrin::sandbox
