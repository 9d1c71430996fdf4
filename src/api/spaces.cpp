/*
 * Turns operations on spaces, members, invitations and invite links into requests through the
 * Client and reads the replies. Reads go through list or client.get, which are told the reply
 * members to look in, in order. Changes go through client.change for a bare Outcome, changeInto
 * for a record with its Outcome, or postForData for a record alone. No state is kept here: the
 * Client and Context arrive with each call, and an error ends a function early through PLOVRIN_TRY
 * or PLOVRIN_CHECK.
 */
#include "api/spaces.h"

#include <utility>

#include "api/list_decode.h"
#include "api/record_reply.h"

namespace plovrin::api {

namespace {

// Escapes the id as a single segment, so "book club" gives spaces/book%20club. Callers append
// fixed suffixes such as "/edit" afterwards, because a slash inside the id would be escaped.
std::string spacePath(const std::string& spaceID) { return pathOf({"spaces", spaceID}); }

// A limit of an invite link: the number when above 0, else null (no limit).
JSON limitOrNull(int value) { return value > 0 ? JSON(value) : JSON(nullptr); }

// POST of a JSON body whose reply carries a record under "data".
template <class T>
Result<T> postForData(Client& client, const Context& ctx, const std::string& path, const JSON& body) {
  T record{};
  PLOVRIN_TRY(auto response, client.Do(ctx, "POST", path, {}, body));
  PLOVRIN_CHECK(pick(response, into(record), {"data"}));
  return record;
}

}  // namespace

Result<List<Space>> Spaces(Client& client, const Context& ctx, const ListQuery& query) {
  return list<Space>(client, ctx, "spaces", query.values(), {"data", "spaces"});
}

Result<Space> GetSpace(Client& client, const Context& ctx, const std::string& spaceID) {
  Space space;
  // "data" is tried before "space", so a reply holding both yields the one under "data".
  PLOVRIN_CHECK(client.get(ctx, spacePath(spaceID), {}, into(space), {"data", "space"}));
  return space;
}

Result<Form> SpaceForm(Client& client, const Context& ctx, const std::string& spaceID) {
  // An empty id selects the create route, which has no id segment, so it is tested before
  // spacePath is used.
  if (!spaceID.empty()) return client.form(ctx, spacePath(spaceID) + "/edit");
  return client.form(ctx, "spaces/create");
}

Result<Changed<Space>> SaveSpace(Client& client, const Context& ctx, const std::string& spaceID,
                                 const Form& form) {
  // Same rule as SpaceForm: a form fetched for an id must be saved with that id, since an empty
  // one turns the edit into a POST that creates a space.
  if (!spaceID.empty()) {
    return changeInto<Space>(client, ctx, "PUT", spacePath(spaceID), plovrin::toJSON(form),
                             {"data", "space"});
  }
  return changeInto<Space>(client, ctx, "POST", "spaces", plovrin::toJSON(form), {"data", "space"});
}

Result<Outcome> DeleteSpace(Client& client, const Context& ctx, const std::string& spaceID) {
  return client.change(ctx, "DELETE", spacePath(spaceID));
}

Result<Outcome> LeaveSpace(Client& client, const Context& ctx, const std::string& spaceID) {
  // The suffix is what separates leaving from DeleteSpace: without it the same DELETE would name
  // the space itself.
  return client.change(ctx, "DELETE", spacePath(spaceID) + "/membership");
}

Result<Outcome> SetSpaceAvatar(Client& client, const Context& ctx, const std::string& spaceID, File file) {
  // The file is taken by value, so overwriting its Field leaves the caller's object as it was.
  file.Field = "avatar";
  std::vector<File> files;
  files.push_back(std::move(file));
  PLOVRIN_TRY(auto response, client.Upload(ctx, "POST", spacePath(spaceID) + "/avatar", {}, files));
  return outcomeOf(response);
}

Result<Outcome> RemoveSpaceAvatar(Client& client, const Context& ctx, const std::string& spaceID) {
  return client.change(ctx, "DELETE", spacePath(spaceID) + "/avatar");
}

Result<Members> GetMembers(Client& client, const Context& ctx, const std::string& spaceID) {
  Members members;
  // No member names are passed, because the list, the pending invitations and the two flags sit
  // side by side at the top of the reply.
  PLOVRIN_CHECK(client.get(ctx, spacePath(spaceID) + "/members", {}, into(members)));
  return members;
}

Result<Outcome> SetRole(Client& client, const Context& ctx, const std::string& spaceID,
                        const std::string& username, const std::string& role) {
  // The username goes through pathOf instead of being appended, so "ma/ra" becomes ma%2Fra and
  // does not add a segment.
  return client.change(ctx, "PUT", pathOf({"spaces", spaceID, "members", username}), JSON{{"role", role}});
}

Result<Outcome> RemoveMember(Client& client, const Context& ctx, const std::string& spaceID,
                             const std::string& username) {
  return client.change(ctx, "DELETE", pathOf({"spaces", spaceID, "members", username}));
}

Result<Changed<Invitation>> Invite(Client& client, const Context& ctx, const std::string& spaceID,
                                   const std::string& username) {
  return changeInto<Invitation>(client, ctx, "POST", spacePath(spaceID) + "/invitations",
                                JSON{{"username", username}}, {"data"});
}

Result<Outcome> CancelInvitation(Client& client, const Context& ctx, const std::string& spaceID,
                                 const std::string& invitationID) {
  return client.change(ctx, "DELETE", pathOf({"spaces", spaceID, "invitations", invitationID}));
}

Result<Outcome> AnswerInvitation(Client& client, const Context& ctx, const std::string& invitationID,
                                 const std::string& answer) {
  // The answer is a fixed word of the route, so it is not escaped.
  return client.change(ctx, "POST", pathOf({"space-invitations", invitationID, answer}));
}

Result<std::vector<InviteLink>> InviteLinks(Client& client, const Context& ctx, const std::string& spaceID) {
  std::vector<InviteLink> links;
  // A null "data" decodes to an empty list, not an error.
  PLOVRIN_CHECK(client.get(ctx, spacePath(spaceID) + "/invite-links", {}, into(links), {"data"}));
  return links;
}

Result<InviteLink> CreateInviteLink(Client& client, const Context& ctx, const std::string& spaceID, int days,
                                    int uses) {
  // Both keys are sent even without a limit: days 7 and uses -1 give expires_in_days 7 and
  // max_uses null.
  return postForData<InviteLink>(
      client, ctx, spacePath(spaceID) + "/invite-links",
      JSON{{"expires_in_days", limitOrNull(days)}, {"max_uses", limitOrNull(uses)}});
}

Result<Outcome> RevokeInviteLink(Client& client, const Context& ctx, const std::string& spaceID,
                                 const std::string& linkID) {
  return client.change(ctx, "DELETE", pathOf({"spaces", spaceID, "invite-links", linkID}));
}

Result<InvitePreview> PreviewInvite(Client& client, const Context& ctx, const std::string& token) {
  return postForData<InvitePreview>(client, ctx, "space-invite-links/preview", JSON{{"token", token}});
}

Result<Changed<Space>> AcceptInvite(Client& client, const Context& ctx, const std::string& token) {
  return changeInto<Space>(client, ctx, "POST", "space-invite-links/accept", JSON{{"token", token}},
                           {"data"});
}

}  // namespace plovrin::api
