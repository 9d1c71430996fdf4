/*
 * Makes the caller a member and finds the account behind a typed username.
 */
#include "sandbox/spaces/space_joining.h"

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

Status joinSpace(const Call& call, const SpaceStanding& space) {
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO space_members (space_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?) "
      "ON CONFLICT (space_id, user_id) DO NOTHING",
      {space.id, call.me().id, call.now}));
  // Runs for someone who is already a member too: their row and role stay, and the invitation
  // still goes.
  return call.db.exec("DELETE FROM space_invitations WHERE space_id = ? AND invitee_id = ?",
                      {space.id, call.me().id});
}

Result<std::optional<User>> accountNamed(const Call& call, const std::string& username) {
  std::string bare = trimmed(username);
  // Drops one "@" only: "@kit" becomes "kit", a lone "@" names nobody.
  if (bare.rfind('@', 0) == 0) bare.erase(0, 1);
  if (bare.empty()) return std::optional<User>();
  return userNamed(call.db, bare);
}

}  // namespace plovrin::sandbox
