/*
 * Binds the fields of the space records to their JSON keys, one table per struct declared in the
 * header. The same table serves both directions: replies are decoded through it and toJSON prints
 * through it, so renaming a key changes what is read as well as what is shown. Members nests the
 * Member and Invitation records, whose own tables handle its two lists.
 */
#include "api/spaces_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// Entries print in the order listed, which the tests compare exactly. kOmitEmpty drops an empty
// description or visibility, while role lacks it and prints as "" for a visitor. Counts print even
// when 0, and a count sent as the string "3" is read as 3.
PLOVRIN_RECORD(Space, field("id", &Space::ID), field("name", &Space::Name),
               field("description", &Space::Description, kOmitEmpty),
               field("visibility", &Space::Visibility, kOmitEmpty), field("role", &Space::Role),
               field("membersCount", &Space::MembersCount), field("categoriesCount", &Space::CategoriesCount),
               field("topicsCount", &Space::TopicsCount), field("collectionsCount", &Space::CollectionsCount))

PLOVRIN_RECORD(Member, field("name", &Member::Name), field("username", &Member::Username),
               field("role", &Member::Role), field("joinedAt", &Member::JoinedAt),
               field("ratings", &Member::Ratings), field("lastRatedAt", &Member::LastRatedAt),
               field("isCurrentUser", &Member::IsCurrentUser))

PLOVRIN_RECORD(Invitation, field("id", &Invitation::ID), field("spaceName", &Invitation::SpaceName),
               field("inviterName", &Invitation::InviterName), field("inviteeName", &Invitation::InviteeName),
               field("inviteeUsername", &Invitation::InviteeUsername))

PLOVRIN_RECORD(Members, field("members", &Members::MemberList),
               field("pendingInvitations", &Members::PendingInvitations),
               field("canManageMembers", &Members::CanManageMembers), field("canLeave", &Members::CanLeave))

PLOVRIN_RECORD(InviteLink, field("id", &InviteLink::ID),
               field("creatorUsername", &InviteLink::CreatorUsername),
               field("createdAt", &InviteLink::CreatedAt), field("expiresAt", &InviteLink::ExpiresAt),
               field("maxUses", &InviteLink::MaxUses), field("usesCount", &InviteLink::UsesCount),
               field("url", &InviteLink::URL, kOmitEmpty))

PLOVRIN_RECORD(InvitePreview, field("id", &InvitePreview::ID), field("name", &InvitePreview::Name),
               field("description", &InvitePreview::Description),
               field("membersCount", &InvitePreview::MembersCount),
               field("inviterName", &InvitePreview::InviterName), field("isMember", &InvitePreview::IsMember))

}  // namespace plovrin::api
