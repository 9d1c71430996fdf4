// Invitations to a space: a manager invites a person with an account, who finds the invitation
// among their notifications and in their list, and accepts or declines it; a manager may
// withdraw it while it waits.
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/social/notifications.h"
#include "sandbox/spaces/space_invitation_record.h"
#include "sandbox/spaces/space_joining.h"
#include "sandbox/spaces/space_record.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

// Where an invitation is answered on the sandbox's host: the list of those waiting.
constexpr const char* kInvitationsPath = "/space-invitations";

// The person to invite: an account that is neither a member nor invited yet; else 422.
Result<User> inviteeOf(const Call& call, const SpaceStanding& space) {
  // Problems found while reading the body are collected here. A username of the wrong type, such
  // as 7, ends at the status check below and is never looked up.
  Problems problems;
  Fields fields(call.body, problems);
  std::string username = fields.text("username").value_or("");
  PLOVRIN_CHECK(problems.status());
  // An empty result is no error here but means that nobody has that name. A missing username has
  // become "" by now, and is told apart below so that it reads as required rather than unknown.
  PLOVRIN_TRY(auto user, accountNamed(call, username));
  if (!user) {
    if (username.empty()) return fieldError("username", "The username of the person to invite is required.");
    return fieldError("username", fmt::format("There is no one with the username {}.", username));
  }
  // An empty role means that the person does not belong to the space.
  PLOVRIN_TRY(auto role, spaceRoleOf(call.db, space, user->id));
  if (!role.empty())
    return fieldError("username", fmt::format("{} is already a member of {}.", user->name, space.name));
  // A row in space_invitations is itself the waiting state: declining and withdrawing delete it,
  // so the same person can then be invited again.
  PLOVRIN_TRY(auto waiting,
              call.db.one("SELECT 1 FROM space_invitations WHERE space_id = ? AND invitee_id = ?",
                          {space.id, user->id}));
  if (waiting)
    return fieldError("username", fmt::format("{} is already invited to {}.", user->name, space.name));
  return *user;
}

// The right to manage the space is checked before the body is read, so someone without it gets no
// answers about which usernames exist or who belongs.
Result<Reply> invite(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "invite people to"));
  PLOVRIN_TRY(auto invitee, inviteeOf(call, space));
  PLOVRIN_TRY(auto pid, newBareID(call.db, "space_invitations", "inv-"));
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO space_invitations (pid, space_id, inviter_id, invitee_id, created_at) VALUES "
                   "(?, ?, ?, ?, ?)",
                   {pid, space.id, call.me().id, invitee.id, call.now}));
  PLOVRIN_CHECK(notifySpaceInvitation(call, invitee.id, call.me(), space.name, kInvitationsPath));
  // The new row is read back through the query that also serves the lists, so this reply and the
  // invitee's list show the same record. The pid is unique to the row just inserted, hence at(0).
  PLOVRIN_TRY(auto made, invitationsWhere(call.db, "i.pid = ?", {pid}));
  return jsonReply(JSON{{"message", fmt::format("{} is invited to {}.", invitee.name, space.name)},
                        {"data", std::move(made.at(0))}},
                   201);
}

Result<Reply> cancelInvitation(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "withdraw invitations to"));
  const std::string& pid = call.param("invitation");
  // Both the space and the pid must match, so a manager of one space cannot withdraw another's
  // invitation by naming it under their own.
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM space_invitations WHERE space_id = ? AND pid = ?", {space.id, pid}));
  // changes() tells how many rows the DELETE above removed, so no other statement may come between
  // them. Zero covers an unknown pid, one already answered or withdrawn, and one of another space.
  if (call.db.changes() == 0) {
    return notFound(fmt::format("There is no invitation {} waiting in {}.", pid, space.name));
  }
  return jsonReply(JSON{{"message", "Invitation withdrawn."}});
}

Result<Reply> myInvitations(Call& call) {
  PLOVRIN_TRY(auto list, invitationsWhere(call.db, "i.invitee_id = ?", {call.me().id}));
  return jsonReply(JSON{{"data", std::move(list)}});
}

// What answering needs: the row's internal id, by which declining deletes it, and the public id of
// the space, by which the space is loaded.
struct WaitingInvitation {
  int64_t id;
  std::string spacePid;
};

// An invitation waiting for the caller, else 404: someone else's is as good as missing.
Result<WaitingInvitation> invitationToAnswer(const Call& call) {
  const std::string& pid = call.param("invitation");
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT i.id, s.pid AS space_pid FROM space_invitations i JOIN spaces s ON "
                          "s.id = i.space_id WHERE i.pid = ? AND i.invitee_id = ? AND s.deleted_at "
                          "IS NULL",
                          {pid, call.me().id}));
  if (!row) return notFound(fmt::format("There is no invitation {} waiting for you.", pid));
  return WaitingInvitation{row->integer("id"), row->text("space_pid")};
}

// The invitee may see the space they are invited to, whoever may see it otherwise.
Result<SpaceStanding> invitingSpace(const Call& call, const WaitingInvitation& invitation) {
  PLOVRIN_TRY(auto space, spaceAsHeldBy(call.db, invitation.spacePid, call.me().id));
  // The lookup of the invitation has just matched a space that is not deleted, so a missing space
  // is an internal error here and not a 404.
  if (!space) return errorf("space {} is gone", invitation.spacePid);
  return *space;
}

Result<Reply> acceptInvitation(Call& call) {
  PLOVRIN_TRY(auto invitation, invitationToAnswer(call));
  PLOVRIN_TRY(auto space, invitingSpace(call, invitation));
  // There is no DELETE here because joining itself ends the invitation; joining through an invite
  // link relies on the same. A second accept then finds nothing and gets 404.
  PLOVRIN_CHECK(joinSpace(call, space));
  // The standing in space was read before the join and does not hold the new role, so the space is
  // read again for the reply.
  PLOVRIN_TRY(auto joined, spaceOfMember(call, space.pid));
  PLOVRIN_TRY(auto json, spaceRecordJSON(call, joined));
  return jsonReply(JSON{{"message", fmt::format("You joined {}.", joined.name)}, {"data", std::move(json)}});
}

Result<Reply> declineInvitation(Call& call) {
  PLOVRIN_TRY(auto invitation, invitationToAnswer(call));
  // The space is loaded only for its name in the message; declining changes nothing but the
  // invitation.
  PLOVRIN_TRY(auto space, invitingSpace(call, invitation));
  PLOVRIN_CHECK(call.db.exec("DELETE FROM space_invitations WHERE id = ?", {invitation.id}));
  return jsonReply(JSON{{"message", fmt::format("You declined the invitation to {}.", space.name)}});
}

}  // namespace

// Managers reach invitations under their space. The invitee's routes name the invitation alone,
// since the caller's account decides whether it is theirs.
void addSpaceInvitationRoutes(Router& router) {
  router.add("POST", "/v1/spaces/{space}/invitations", Access::signedIn, invite);
  router.add("DELETE", "/v1/spaces/{space}/invitations/{invitation}", Access::signedIn, cancelInvitation);
  router.add("GET", "/v1/space-invitations", Access::signedIn, myInvitations);
  router.add("POST", "/v1/space-invitations/{invitation}/accept", Access::signedIn, acceptInvitation);
  router.add("POST", "/v1/space-invitations/{invitation}/decline", Access::signedIn, declineInvitation);
}

}  // namespace plovrin::sandbox
