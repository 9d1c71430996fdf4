/*
 * Reads waiting invitations from the database and shapes them into the JSON list that replies
 * carry. One query joins each invitation to its space, inviter and invitee, and each row becomes
 * one object.
 */
#include "sandbox/spaces/space_invitation_record.h"

#include "sandbox/server/clock.h"

namespace plovrin::sandbox {

// The text of where is pasted into the SQL after an AND, so values belong in params, one for each
// ? in order. A condition with OR needs its own brackets, or it would let in invitations of
// deleted spaces.
Result<JSON> invitationsWhere(Database& db, const std::string& where, const std::vector<Param>& params) {
  PLOVRIN_TRY(auto rows, db.query("SELECT i.pid, i.created_at, s.pid AS space_pid, s.name AS space_name, "
                                  "inviter.name AS inviter_name, invitee.name AS invitee_name, "
                                  "invitee.username AS invitee_username FROM space_invitations i "
                                  "JOIN spaces s ON s.id = i.space_id JOIN users inviter ON inviter.id = "
                                  "i.inviter_id JOIN users invitee ON invitee.id = i.invitee_id "
                                  "WHERE s.deleted_at IS NULL AND " +
                                      where + " ORDER BY i.created_at, i.id",
                                  params));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    list.push_back(JSON{{"id", row.text("pid")},
                        {"spaceId", row.text("space_pid")},
                        {"spaceName", row.text("space_name")},
                        {"inviterName", row.text("inviter_name")},
                        {"inviteeName", row.text("invitee_name")},
                        {"inviteeUsername", row.text("invitee_username")},
                        {"createdAt", isoTime(row.integer("created_at"))}});
  }
  return list;
}

}  // namespace plovrin::sandbox
