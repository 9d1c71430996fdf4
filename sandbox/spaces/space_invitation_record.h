// Invitations to a space as the service sends them.
#pragma once

#include <string>
#include <vector>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// The invitations waiting that match `where` (on the columns of space_invitations as i), oldest
// first: [{"id", "spaceId", "spaceName", "inviterName", "inviteeName", "inviteeUsername",
// "createdAt"}]. Those of deleted spaces are left out.
Result<JSON> invitationsWhere(Database& db, const std::string& where, const std::vector<Param>& params);

}  // namespace plovrin::sandbox
