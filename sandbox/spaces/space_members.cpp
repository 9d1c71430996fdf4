// A space's members: the list (with the invitations waiting, for its managers), changing a
// member's role, and taking someone out. The owner's place is nobody's to change; an admin's
// is the owner's alone, so that two admins cannot take each other's rights away.
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/spaces/space_invitation_record.h"
#include "sandbox/spaces/space_joining.h"

namespace plovrin::sandbox {

namespace {

// Builds the list from one query and adds the waiting invitations for managers. spaceOfMember
// refuses a visitor before the list is read.
Result<Reply> listMembers(Call& call) {
  PLOVRIN_TRY(auto space, spaceOfMember(call, call.param("space")));
  // ?1 is the space's id, bound once and used in all three places. Both subqueries pass over a
  // rating when it, its topic or its category is marked deleted; a member with none left gets 0
  // ratings and a null last_rated.
  PLOVRIN_TRY(
      auto rows,
      call.db.query(
          "SELECT u.id, u.name, u.username, m.role, m.joined_at, "
          "(SELECT COUNT(*) FROM ratings r JOIN topics t ON t.id = r.topic_id JOIN categories c ON c.id = "
          "t.category_id WHERE r.user_id = u.id AND c.space_id = ?1 AND r.deleted_at IS NULL "
          "AND t.deleted_at IS NULL AND c.deleted_at IS NULL) AS ratings, "
          "(SELECT MAX(r.created_at) FROM ratings r JOIN topics t ON t.id = r.topic_id JOIN categories c ON "
          "c.id = t.category_id WHERE r.user_id = u.id AND c.space_id = ?1 AND r.deleted_at IS NULL "
          "AND t.deleted_at IS NULL AND c.deleted_at IS NULL) AS last_rated "
          "FROM space_members m JOIN users u ON u.id = m.user_id WHERE m.space_id = ?1 "
          "ORDER BY m.joined_at, u.id",
          {space.id}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    // Compared with ownerID below because the role in the owner's row reads the same as an
    // admin's.
    int64_t id = row.integer("id");
    list.push_back(JSON{
        {"name", row.text("name")},
        {"username", row.text("username")},
        {"role", id == space.ownerID ? "owner" : row.text("role")},
        {"joinedAt", isoTime(row.integer("joined_at"))},
        {"ratings", row.integer("ratings")},
        {"lastRatedAt", row.isNull("last_rated") ? JSON(nullptr) : JSON(isoTime(row.integer("last_rated")))},
        {"isCurrentUser", id == call.me().id}});
  }
  JSON pending = JSON::array();
  // Other members get an empty array and no error, so the reply keeps the same keys for every
  // role.
  if (space.isManager()) {
    PLOVRIN_TRY(pending, invitationsWhere(call.db, "i.space_id = ?", {space.id}));
  }
  return jsonReply(JSON{{"members", std::move(list)},
                        {"pendingInvitations", std::move(pending)},
                        {"canManageMembers", space.isManager()},
                        {"canLeave", space.isMember() && !space.isOwner()}});
}

// A member as they stood before any change. The role comes from spaceRoleOf, so the owner shows as
// "owner" here and mayChangeMember can tell them from an admin.
struct MemberTarget {
  User user;
  std::string role;  // owner, admin or member
};

// The member the route names, else 404.
Result<MemberTarget> memberNamed(const Call& call, const SpaceStanding& space) {
  const std::string& username = call.param("username");
  PLOVRIN_TRY(auto user, accountNamed(call, username));
  // An unknown account and a known one outside the space both fall through to the same 404, which
  // repeats the name as the route gave it.
  if (user) {
    PLOVRIN_TRY(auto role, spaceRoleOf(call.db, space, user->id));
    if (!role.empty()) return MemberTarget{*user, role};
  }
  return notFound(fmt::format("{} is not a member of {}.", username, space.name));
}

// Whether the caller may change or remove this member; 403 with the reason when not.
Status mayChangeMember(const Call& call, const SpaceStanding& space, const MemberTarget& target,
                       bool removing) {
  // Tested before anything about the caller, so owners cannot demote or remove themselves either.
  if (target.role == "owner") {
    return forbidden(removing ? fmt::format("The owner of {} cannot be removed.", space.name)
                              : fmt::format("The owner of {} stays its owner.", space.name));
  }
  bool self = target.user.id == call.me().id;
  // An admin's place is open to the owner, and to that admin only when leaving. With ash an admin,
  // a DELETE by ash on ash passes, while a PUT of "member" by ash on ash gets 403 because removing
  // is false.
  if (target.role == "admin" && !space.isOwner() && !(removing && self)) {
    return forbidden(fmt::format("Only the owner of {} can change or remove an admin.", space.name));
  }
  return ok();
}

// Checks run in order: the caller's right to manage, the body, the named member, then the right
// over that member. A bad role is therefore reported even when the username matches nobody, and
// nothing is written until all four pass.
Result<Reply> changeRole(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "change roles in"));
  Problems problems;
  Fields fields(call.body, problems);
  std::string role = fields.text("role").value_or("");
  // Skipped when reading the field already noted a problem, so one mistake is not noted twice. The
  // match is exact: "Admin", "owner" and the "" of a missing role are refused.
  if (!problems.has("role") && role != "admin" && role != "member") {
    problems.add("role", "The role must be admin or member.");
  }
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto target, memberNamed(call, space));
  PLOVRIN_CHECK(mayChangeMember(call, space, target, false));
  PLOVRIN_CHECK(call.db.exec("UPDATE space_members SET role = ? WHERE space_id = ? AND user_id = ?",
                             {role, space.id, target.user.id}));
  // target.role was read before the update, so giving "admin" to an admin says "still" and to a
  // member says "now".
  return jsonReply(JSON{
      {"message", fmt::format("{} is {} {} of {}.", target.user.name, role == target.role ? "still" : "now",
                              role == "admin" ? "an admin" : "a member", space.name)}});
}

// Their ratings, notes and collections in the space stay: they were made for the space.
Result<Reply> removeMember(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "remove members from"));
  PLOVRIN_TRY(auto target, memberNamed(call, space));
  PLOVRIN_CHECK(mayChangeMember(call, space, target, true));
  // Once the row is gone spaceRoleOf gives "", so spaceToRead answers this person with 404 unless
  // visitors may see the space.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM space_members WHERE space_id = ? AND user_id = ?",
                             {space.id, target.user.id}));
  return jsonReply(
      JSON{{"message", fmt::format("{} is no longer a member of {}.", target.user.name, space.name)}});
}

}  // namespace

// The router is asked only for a signed-in caller; rights within the space are checked by each
// handler's first call, spaceOfMember or spaceToManage, and a new route here needs the same.
void addSpaceMemberRoutes(Router& router) {
  router.add("GET", "/v1/spaces/{space}/members", Access::signedIn, listMembers);
  router.add("PUT", "/v1/spaces/{space}/members/{username}", Access::signedIn, changeRole);
  router.add("DELETE", "/v1/spaces/{space}/members/{username}", Access::signedIn, removeMember);
}

}  // namespace plovrin::sandbox
