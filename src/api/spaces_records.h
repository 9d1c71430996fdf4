// The records of spaces (libraries shared by their members) as the client gives them and
// `--json` prints them: spaces, members and their roles, invitations, invite links and what an
// invite link leads to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/record.h"

namespace plovrin::api {

struct Space {
  std::string ID;            // "id"
  std::string Name;          // "name"
  std::string Description;   // "description", left out when empty
  std::string Visibility;    // "visibility": space_members, unlisted or everyone; left out when empty
  std::string Role;          // "role": the user's role in it; empty for a visitor
  int MembersCount = 0;      // "membersCount"
  int CategoriesCount = 0;   // "categoriesCount"
  int TopicsCount = 0;       // "topicsCount"
  int CollectionsCount = 0;  // "collectionsCount"
};
PLOVRIN_DECLARE_RECORD(Space);

struct Member {
  std::string Name;                        // "name": display name
  std::string Username;                    // "username"
  std::string Role;                        // "role", such as "admin" or "member"
  std::optional<std::string> JoinedAt;     // "joinedAt": a date-time
  int Ratings = 0;                         // "ratings": how many ratings the member made
  std::optional<std::string> LastRatedAt;  // "lastRatedAt"
  bool IsCurrentUser = false;              // "isCurrentUser"
};
PLOVRIN_DECLARE_RECORD(Member);

struct Invitation {
  std::string ID;               // "id"
  std::string SpaceName;        // "spaceName"
  std::string InviterName;      // "inviterName"
  std::string InviteeName;      // "inviteeName"
  std::string InviteeUsername;  // "inviteeUsername"
};
PLOVRIN_DECLARE_RECORD(Invitation);

// A space's membership. (The member list cannot be called Members: that is the record's name.)
struct Members {
  std::vector<Member> MemberList;              // "members", [] when none
  std::vector<Invitation> PendingInvitations;  // "pendingInvitations": not yet answered; [] when none
  bool CanManageMembers = false;               // "canManageMembers"
  bool CanLeave = false;                       // "canLeave"
};
PLOVRIN_DECLARE_RECORD(Members);

struct InviteLink {
  std::string ID;                        // "id"
  std::string CreatorUsername;           // "creatorUsername"
  std::string CreatedAt;                 // "createdAt": a date-time
  std::optional<std::string> ExpiresAt;  // "expiresAt": none never expires
  std::optional<int> MaxUses;            // "maxUses": none is no limit
  int UsesCount = 0;                     // "usesCount": how many joined with it
  // "url", left out when empty: the link's address, sent only in the reply that makes it.
  std::optional<std::string> URL;
};
PLOVRIN_DECLARE_RECORD(InviteLink);

// The space an invite link leads to.
struct InvitePreview {
  std::string ID;                          // "id": the space's id
  std::string Name;                        // "name"
  std::optional<std::string> Description;  // "description"
  int MembersCount = 0;                    // "membersCount"
  std::string InviterName;                 // "inviterName"
  bool IsMember = false;                   // "isMember": the user already belongs to it
};
PLOVRIN_DECLARE_RECORD(InvitePreview);

}  // namespace plovrin::api
