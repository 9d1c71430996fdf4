// How the caller stands to a space, and the rights that follow. A space has one owner (the one
// who made it), admins and members; the owner and the admins manage it. The owner's membership
// row holds "admin", so that every right an admin has over the space's library is the owner's
// too; the owner is told apart by the space's maker.
//
// A space the caller does not belong to is missing (404), unless it is seen by everyone or by
// anyone with its link: then a signed-in visitor may read the space itself, and is refused
// (403) what only members may do. A right a member lacks is refused with 403.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct SpaceStanding {
  int64_t id = 0;
  std::string pid;
  std::string name;
  std::optional<std::string> description;
  std::string visibility;
  int64_t ownerID = 0;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  std::string role;  // the caller's: owner, admin or member; "" for a visitor

  bool isMember() const { return !role.empty(); }
  bool isManager() const { return role == "owner" || role == "admin"; }
  bool isOwner() const { return role == "owner"; }
};

// A user's role in the space: owner, admin or member; "" when not a member.
Result<std::string> spaceRoleOf(Database& db, const SpaceStanding& space, int64_t userID);

// The space (not deleted) as the user stands to it, whoever may see it otherwise: for those who
// hold an invitation to it or an invite link. Nothing when there is none.
Result<std::optional<SpaceStanding>> spaceAsHeldBy(Database& db, const std::string& pid, int64_t userID);

// The space as the caller may read it: as a member, or as a visitor of a space seen by everyone
// or by anyone with its link. Else 404.
Result<SpaceStanding> spaceToRead(const Call& call, const std::string& pid);

// The space for one of its members; 403 for a visitor, else 404.
Result<SpaceStanding> spaceOfMember(const Call& call, const std::string& pid);

// The space for its owner or an admin; 403 for anyone else who may see it. `action` says what
// was refused: "invite people to".
Result<SpaceStanding> spaceToManage(const Call& call, const std::string& pid, const std::string& action);

// The space for its owner alone; 403 for anyone else who may see it.
Result<SpaceStanding> spaceToOwn(const Call& call, const std::string& pid, const std::string& action);

}  // namespace plovrin::sandbox
