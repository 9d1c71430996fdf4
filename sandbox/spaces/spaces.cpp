// Spaces: the caller's list, one space, the create and edit forms and the saving of a form,
// deleting a space for good, and leaving one. (Members, invitations, invite links and the
// picture are in the space_* files; a space's categories, collections and feed are served with
// those.)
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/routes.h"
#include "sandbox/server/paging.h"
#include "sandbox/spaces/space_form.h"
#include "sandbox/spaces/space_record.h"
#include "sandbox/spaces/space_removal.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Keeps the rendered record next to the plain values the sort needs, so comparing two spaces never
// has to look into JSON.
struct ListedSpace {
  JSON json;
  std::string sortName;
  int64_t id;
  int64_t updatedAt;
  int64_t membersCount;
};

// The query yields only the pids of undeleted spaces the caller has a membership row in. Each one
// is then loaded and rendered before the sort, because the member count comes out of the rendered
// record. Search, sort and paging run in memory, so the work grows with the caller's spaces and
// not with the page size.
Result<Reply> listSpaces(Call& call) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  // A sort name added here also needs a branch in the comparison below; without one it falls
  // through to the order by name.
  PLOVRIN_TRY(auto order,
              listOrder(call, {{"name", false}, {"recent", true}, {"updated", true}, {"members", true}}));
  PLOVRIN_TRY(auto rows, call.db.query("SELECT s.pid FROM spaces s JOIN space_members m ON m.space_id = s.id "
                                       "WHERE m.user_id = ? AND s.deleted_at IS NULL ORDER BY s.id",
                                       {call.me().id}));
  std::string search = searchOf(call);
  std::vector<ListedSpace> listed;
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto space, spaceOfMember(call, row.text("pid")));
    if (!containsIgnoringCase(space.name, search)) continue;
    PLOVRIN_TRY(auto json, spaceRecordJSON(call, space));
    // Must be read before the next line, which moves json away.
    int64_t members = json["membersCount"].get<int64_t>();
    listed.push_back(ListedSpace{std::move(json), sortKey(space.name), space.id, space.updatedAt, members});
  }
  // Ties end in the id, so spaces with equal names, times or counts keep one fixed order and do
  // not change places between two page requests.
  auto before = [&](const ListedSpace& a, const ListedSpace& b) {
    if (order.sort == "recent") return a.id < b.id;
    if (order.sort == "updated") return std::tie(a.updatedAt, a.id) < std::tie(b.updatedAt, b.id);
    if (order.sort == "members") return std::tie(a.membersCount, a.id) < std::tie(b.membersCount, b.id);
    return std::tie(a.sortName, a.id) < std::tie(b.sortName, b.id);
  };
  // Descending order swaps the arguments instead of negating the result: a negated comparison
  // would be true for equal elements, which std::stable_sort does not allow. Ties turn round as
  // well: with 3 members each, ids 4 and 7 come out as 7, 4.
  std::stable_sort(listed.begin(), listed.end(), [&](const ListedSpace& a, const ListedSpace& b) {
    return order.descending ? before(b, a) : before(a, b);
  });
  // Counts the matches of the search across all pages, and has to be taken before the list is
  // moved into pageOf.
  size_t total = listed.size();
  JSON items = JSON::array();
  for (auto& space : pageOf(std::move(listed), page)) items.push_back(std::move(space.json));
  return jsonReply(JSON{{"data", std::move(items)}, {"pagination", pagination(page, total)}});
}

Result<Reply> showSpace(Call& call) {
  PLOVRIN_TRY(auto space, spaceToRead(call, call.param("space")));
  PLOVRIN_TRY(auto json, spaceRecordJSON(call, space));
  return jsonReply(JSON{{"data", std::move(json)}});
}

Result<Reply> newSpaceFormReply(Call&) { return jsonReply(JSON{{"form", newSpaceForm()}}); }

// Makes the same "change" check as updateSpace, so the form is refused to those whose PUT that
// check would refuse.
Result<Reply> editSpaceFormReply(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "change"));
  return jsonReply(JSON{{"form", spaceForm(space)}});
}

// Reads the space back after the write, so the reply shows what was stored. It goes through
// spaceOfMember, so the caller's membership must exist by then.
Result<Reply> savedSpace(const Call& call, const std::string& pid, const std::string& message, int status) {
  PLOVRIN_TRY(auto space, spaceOfMember(call, pid));
  PLOVRIN_TRY(auto json, spaceRecordJSON(call, space));
  return jsonReply(JSON{{"message", message}, {"data", std::move(json)}}, status);
}

// The one who makes a space owns it; their membership row says admin (see space_standing.h).
Result<Reply> createSpace(Call& call) {
  PLOVRIN_TRY(auto input, readSpaceForm(call.body, std::nullopt));
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "spaces", input.name));
  PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO spaces (pid, name, description, visibility, created_by, "
                                      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                      {pid, input.name, input.description, input.visibility, call.me().id,
                                       call.now, call.now}));
  // Must come before savedSpace, and listSpaces joins on this row too: without it the maker would
  // not find the new space in their own list.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO space_members (space_id, user_id, role, joined_at) VALUES (?, ?, 'admin', ?)",
                   {id, call.me().id, call.now}));
  return savedSpace(call, pid, fmt::format("Space {} created.", input.name), 201);
}

Result<Reply> updateSpace(Call& call) {
  // Standing is checked before the form is read, so a caller who may not change the space gets
  // that refusal and not a list of field errors.
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "change"));
  PLOVRIN_TRY(auto input, readSpaceForm(call.body, space));
  // The pid is left alone, so a renamed space keeps its address even though the pid was first made
  // from the name.
  PLOVRIN_CHECK(
      call.db.exec("UPDATE spaces SET name = ?, description = ?, visibility = ?, updated_at = ? WHERE id = ?",
                   {input.name, input.description, input.visibility, call.now, space.id}));
  return savedSpace(call, space.pid, fmt::format("Space {} saved.", input.name), 200);
}

Result<Reply> deleteSpace(Call& call) {
  PLOVRIN_TRY(auto space, spaceToOwn(call, call.param("space"), "delete"));
  // The space was loaded before the removal, so its name is still at hand for the message.
  PLOVRIN_CHECK(removeSpaceForGood(call, space));
  return jsonReply(
      JSON{{"message", fmt::format("{} and everything in it are deleted for good.", space.name)}});
}

// The owner stays: a space without its owner would have nobody who may delete it.
Result<Reply> leaveSpace(Call& call) {
  PLOVRIN_TRY(auto space, spaceOfMember(call, call.param("space")));
  // The check has to stand before the DELETE, whose condition would match the owner's membership
  // row like any other.
  if (space.isOwner()) {
    return forbidden(
        fmt::format("You own {}, so you cannot leave it: hand it over to another member first, or delete it.",
                    space.name));
  }
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM space_members WHERE space_id = ? AND user_id = ?", {space.id, call.me().id}));
  return jsonReply(JSON{{"message", fmt::format("You left {}.", space.name)}});
}

}  // namespace

void addSpaceRoutes(Router& router) {
  // The handlers that use call.me() rely on signedIn. GET /v1/spaces/create fits the {space}
  // pattern as well; the literal path is registered ahead of it.
  router.add("GET", "/v1/spaces", Access::signedIn, listSpaces);
  router.add("POST", "/v1/spaces", Access::signedIn, createSpace);
  router.add("GET", "/v1/spaces/create", Access::signedIn, newSpaceFormReply);
  router.add("GET", "/v1/spaces/{space}", Access::signedIn, showSpace);
  router.add("GET", "/v1/spaces/{space}/edit", Access::signedIn, editSpaceFormReply);
  router.add("PUT", "/v1/spaces/{space}", Access::signedIn, updateSpace);
  router.add("DELETE", "/v1/spaces/{space}", Access::signedIn, deleteSpace);
  router.add("DELETE", "/v1/spaces/{space}/membership", Access::signedIn, leaveSpace);
}

}  // namespace plovrin::sandbox
