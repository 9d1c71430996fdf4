/*
 * Loads a space by its pid with the user's role in it, and decides whether a call may go on.
 * spaceAsHeldBy joins the two, spaceToRead turns a space the caller may not see into 404, and the
 * stricter checks start from spaceToRead and add a 403. A refusal that names the space thus
 * reaches only someone who may see it.
 */
#include "sandbox/spaces/space_standing.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

namespace {

// Leaves role empty, which counts as a visitor until spaceAsHeldBy fills it in.
SpaceStanding standingOf(const Row& row) {
  SpaceStanding space;
  space.id = row.integer("id");
  space.pid = row.text("pid");
  space.name = row.text("name");
  space.description = row.optText("description");
  space.visibility = row.text("visibility");
  space.ownerID = row.integer("created_by");
  space.createdAt = row.integer("created_at");
  space.updatedAt = row.integer("updated_at");
  return space;
}

bool seenByVisitors(const SpaceStanding& space) {
  return space.visibility == "everyone" || space.visibility == "unlisted";
}

Error missingSpace(const std::string& pid) {
  return notFound(fmt::format("There is no space {} that you can see.", pid));
}

}  // namespace

Result<std::string> spaceRoleOf(Database& db, const SpaceStanding& space, int64_t userID) {
  PLOVRIN_TRY(auto row, db.one("SELECT role FROM space_members WHERE space_id = ? AND user_id = ?",
                               {space.id, userID}));
  // Comes before the owner test: without a membership row even the space's maker has no role.
  if (!row) return std::string();
  if (userID == space.ownerID) return std::string("owner");
  return row->text("role");
}

Result<std::optional<SpaceStanding>> spaceAsHeldBy(Database& db, const std::string& pid, int64_t userID) {
  PLOVRIN_TRY(auto row, db.one("SELECT * FROM spaces WHERE pid = ? AND deleted_at IS NULL", {pid}));
  if (!row) return std::optional<SpaceStanding>();
  SpaceStanding space = standingOf(*row);
  PLOVRIN_TRY(space.role, spaceRoleOf(db, space, userID));
  return std::optional<SpaceStanding>(std::move(space));
}

Result<SpaceStanding> spaceToRead(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto space, spaceAsHeldBy(call.db, pid, call.me().id));
  // A hidden space gets the same answer as a deleted or unknown one, so the reply does not reveal
  // that it exists.
  if (!space || (!space->isMember() && !seenByVisitors(*space))) return missingSpace(pid);
  return *space;
}

Result<SpaceStanding> spaceOfMember(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto space, spaceToRead(call, pid));
  if (!space.isMember()) return forbidden(fmt::format("Only the members of {} can do that.", space.name));
  return space;
}

Result<SpaceStanding> spaceToManage(const Call& call, const std::string& pid, const std::string& action) {
  PLOVRIN_TRY(auto space, spaceToRead(call, pid));
  if (!space.isManager()) {
    // The action must read well before "it": "remove members from" gives "can remove members from
    // it."
    return forbidden(fmt::format("Only the owner and the admins of {} can {} it.", space.name, action));
  }
  return space;
}

Result<SpaceStanding> spaceToOwn(const Call& call, const std::string& pid, const std::string& action) {
  PLOVRIN_TRY(auto space, spaceToRead(call, pid));
  if (!space.isOwner()) return forbidden(fmt::format("Only the owner of {} can {} it.", space.name, action));
  return space;
}

}  // namespace plovrin::sandbox
