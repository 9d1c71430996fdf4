// The space endpoints: spaces (list, read, create and edit through a form, delete, leave,
// picture), their members and roles, invitations to people with an account, and invite links
// that anyone holding one can use to join. Ids and usernames are escaped as one path segment
// each; an invite token travels only in a JSON body. Errors are those of the Client, passed up
// unchanged.
//
// The single-record reads are GetSpace and GetMembers: a function named like the record it
// returns would hide the record's type in this namespace.
#pragma once

#include <string>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/lists.h"
#include "api/spaces_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// GET spaces: one page of the user's spaces.
Result<List<Space>> Spaces(Client& client, const Context& ctx, const ListQuery& query);
Result<Space> GetSpace(Client& client, const Context& ctx, const std::string& spaceID);
// The edit form with an id, else the create form.
Result<Form> SpaceForm(Client& client, const Context& ctx, const std::string& spaceID);
// Sends the whole form back: PUT of the space with an id, else POST of a new one.
Result<Changed<Space>> SaveSpace(Client& client, const Context& ctx, const std::string& spaceID,
                                 const Form& form);
Result<Outcome> DeleteSpace(Client& client, const Context& ctx, const std::string& spaceID);
Result<Outcome> LeaveSpace(Client& client, const Context& ctx, const std::string& spaceID);
// Uploads the space's picture; the file goes as the form field "avatar" whatever its Field says.
Result<Outcome> SetSpaceAvatar(Client& client, const Context& ctx, const std::string& spaceID, File file);
Result<Outcome> RemoveSpaceAvatar(Client& client, const Context& ctx, const std::string& spaceID);

Result<Members> GetMembers(Client& client, const Context& ctx, const std::string& spaceID);
Result<Outcome> SetRole(Client& client, const Context& ctx, const std::string& spaceID,
                        const std::string& username, const std::string& role);
Result<Outcome> RemoveMember(Client& client, const Context& ctx, const std::string& spaceID,
                             const std::string& username);

// Invites a person with an account by username.
Result<Changed<Invitation>> Invite(Client& client, const Context& ctx, const std::string& spaceID,
                                   const std::string& username);
Result<Outcome> CancelInvitation(Client& client, const Context& ctx, const std::string& spaceID,
                                 const std::string& invitationID);
// Answers an invitation sent to the user; answer is "accept" or "decline" and goes into the route
// as it is.
Result<Outcome> AnswerInvitation(Client& client, const Context& ctx, const std::string& invitationID,
                                 const std::string& answer);

// The space's invite links ([] when none).
Result<std::vector<InviteLink>> InviteLinks(Client& client, const Context& ctx, const std::string& spaceID);
// Makes an invite link valid for `days` days and `uses` joins; 0 or less means no limit. The
// reply's URL is the only time the link's address is shown.
Result<InviteLink> CreateInviteLink(Client& client, const Context& ctx, const std::string& spaceID, int days,
                                    int uses);
Result<Outcome> RevokeInviteLink(Client& client, const Context& ctx, const std::string& spaceID,
                                 const std::string& linkID);
// What the invite link of the token leads to.
Result<InvitePreview> PreviewInvite(Client& client, const Context& ctx, const std::string& token);
// Joins the space of the invite link's token.
Result<Changed<Space>> AcceptInvite(Client& client, const Context& ctx, const std::string& token);

}  // namespace plovrin::api
