// The routes of a space's membership, each family in its own file; addSpaceRoutes (routes.h)
// adds them with the spaces' own routes.
#pragma once

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

void addSpaceMemberRoutes(Router& router);      // members: list, role, removal
void addSpaceInvitationRoutes(Router& router);  // invitations: sending, withdrawing, answering
void addSpaceInviteLinkRoutes(Router& router);  // invite links: making, listing, revoking, joining
void addSpaceAvatarRoutes(Router& router);      // a space's picture: setting, taking away, serving

}  // namespace plovrin::sandbox
