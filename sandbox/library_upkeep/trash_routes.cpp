// The trash as the caller sees it: the list with its filter and pages, restoring one item or
// several at once, and deleting for good one item or everything. Each of these first lets the
// items that have waited their 30 days go.
#include <fmt/format.h>

#include <set>

#include "sandbox/library/rules.h"
#include "sandbox/library_upkeep/trash_erase.h"
#include "sandbox/library_upkeep/trash_restore.h"
#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/paging.h"

namespace plovrin::sandbox {

namespace {

// These are the values the type filter accepts, compared with the kind column of the trash table.
// The same list fills in the text of the refusal, so a kind added here shows up in both.
const Words kTrashKinds = {"topic", "category", "collection", "rating"};

// Every handler below calls this before it reads the trash, so an item whose time is up is neither
// listed nor counted, nor found by its id. A failure to erase ends the request with that error.
Status letExpiredTrashGo(const Call& call) {
  PLOVRIN_CHECK(eraseExpiredTrash(call.db, call.now));
  return ok();
}

// The caller passes call.now, so all items of one page count their days from the same instant.
JSON trashItemJSON(const TrashItemRow& item, int64_t now) {
  return JSON{{"id", item.pid},
              {"type", item.kind},
              {"name", item.name},
              {"deletedAt", isoTime(item.createdAt)},
              {"daysLeft", trashDaysLeft(item, now)}};
}

Result<Reply> listTrash(Call& call) {
  PLOVRIN_CHECK(letExpiredTrashGo(call));
  PLOVRIN_TRY(auto page, pageRequest(call));
  std::string type = call.queryValue("type").value_or("");
  // A missing type and an empty one both mean no filter. Any other word outside the list is
  // refused, since it would otherwise give an empty list that looks like an empty trash.
  if (!type.empty() && !isOneOf(type, kTrashKinds)) {
    return fieldError("type", fmt::format("The type must be {}.", listed(kTrashKinds)));
  }
  // The count and the page share this text and these parameters, so the total always follows the
  // same filter as the rows.
  std::string sql = "SELECT * FROM trash WHERE user_id = ?";
  std::vector<Param> params{call.me().id};
  if (!type.empty()) {
    sql += " AND kind = ?";
    params.emplace_back(type);
  }
  PLOVRIN_TRY(auto count, call.db.one("SELECT COUNT(*) AS n FROM (" + sql + ")", params));
  // The limit and offset join the parameters only after the count has run, because the count's
  // statement has no placeholders for them.
  params.emplace_back(page.perPage);
  // The product is taken in 64 bits, so a high page number does not overflow it. Page 2 with 3 to
  // a page skips 3 rows.
  params.emplace_back(int64_t{page.page - 1} * page.perPage);
  // The id settles the order of items with the same time. Without it, such items could swap places
  // between two requests and show up on two pages or on none.
  PLOVRIN_TRY(auto rows, call.db.query(sql + " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?", params));
  size_t total = count ? static_cast<size_t>(count->integer("n")) : 0;
  JSON items = JSON::array();
  for (const auto& row : rows) items.push_back(trashItemJSON(trashItemRowOf(row), call.now));
  return jsonReply(JSON{{"data", std::move(items)}, {"meta", pageMeta(page, total)}});
}

// Turns an item that is not there into a 404, so that the handlers for a single item need no check
// of their own.
Result<TrashItemRow> trashItemNamed(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto item, ownTrashItem(call, pid));
  if (!item) return notFound(fmt::format("There is nothing in your trash with the id {}.", pid));
  return *item;
}

Result<Reply> restoreOne(Call& call) {
  PLOVRIN_CHECK(letExpiredTrashGo(call));
  PLOVRIN_TRY(auto item, trashItemNamed(call, call.param("item")));
  PLOVRIN_TRY(auto restored, restoreTrashItem(call, item));
  return jsonReply(JSON{{"message", restoredMessage(restored)}});
}

// All of them or none: an id that is not in the trash refuses the whole request. An item that
// an earlier one brought back with it (a topic's category) counts as restored.
Result<Reply> restoreSeveral(Call& call) {
  PLOVRIN_CHECK(letExpiredTrashGo(call));
  // The body has to be an object before it is asked for a key. A null pointer stands for both a
  // body of another shape and a missing list, and gets the same answer as an empty list.
  const JSON* items = call.body.is_object() && call.body.contains("items") ? &call.body["items"] : nullptr;
  if (!items || !items->is_array() || items->empty()) {
    return fieldError("items", "Name the trash items to restore, as a list of ids.");
  }
  // The limit is checked before the loop, as each id costs a query there.
  if (items->size() > 1000) return fieldError("items", "At most 1000 items can be restored at once.");
  std::vector<std::string> pids;
  Problems problems;
  for (size_t i = 0; i < items->size(); ++i) {
    const JSON& id = (*items)[i];
    std::string field = fmt::format("items.{}", i);
    if (!id.is_string()) {
      problems.add(field, "Each item is the id of a trash item, as text.");
      continue;
    }
    // This first pass only looks the ids up. Problems are gathered under items.0, items.1 and so
    // on, so one reply names every bad id before anything is restored.
    PLOVRIN_TRY(auto item, ownTrashItem(call, id.get<std::string>()));
    if (!item)
      problems.add(field,
                   fmt::format("There is nothing in your trash with the id {}.", id.get<std::string>()));
    // An id that was not found is added as well, which does not matter: the check after the loop
    // returns before the list is used.
    pids.push_back(id.get<std::string>());
  }
  PLOVRIN_CHECK(problems.status());
  // Holds the trash items used up so far, including those nobody listed. For a topic, its category
  // and the topic again, the first restore brings back two things, the other two ids are skipped,
  // and the count is 2.
  std::set<std::string> done;
  size_t count = 0;
  for (const auto& pid : pids) {
    if (done.count(pid)) continue;
    // Nothing in this loop undoes the earlier restores when a later one is refused, so all or
    // nothing leans on the request's writes being dropped when the handler returns an error.
    PLOVRIN_TRY(auto item, trashItemNamed(call, pid));
    PLOVRIN_TRY(auto restored, restoreTrashItem(call, item));
    for (const auto& thing : restored) {
      if (done.insert(thing.itemPid).second) ++count;
    }
  }
  return jsonReply(JSON{
      {"message", count == 1 ? std::string("Restored 1 thing.") : fmt::format("Restored {} things.", count)},
      {"restored", count}});
}

Result<Reply> purgeOne(Call& call) {
  PLOVRIN_CHECK(letExpiredTrashGo(call));
  PLOVRIN_TRY(auto item, trashItemNamed(call, call.param("item")));
  PLOVRIN_CHECK(eraseTrashItem(call.db, item));
  // The name comes from the row as it was read before the erasing, so it can still be told.
  return jsonReply(JSON{{"message", fmt::format("{} is deleted for good.", item.name)}});
}

Result<Reply> emptyTrash(Call& call) {
  PLOVRIN_CHECK(letExpiredTrashGo(call));
  // The ids are collected first and in full, because erasing one item can remove others from the
  // table.
  PLOVRIN_TRY(auto rows, call.db.query("SELECT id FROM trash WHERE user_id = ? ORDER BY id", {call.me().id}));
  for (const auto& row : rows) {
    // A category takes the items of its topics along, so each is read again.
    PLOVRIN_TRY(auto item, call.db.one("SELECT * FROM trash WHERE id = ?", {row.integer("id")}));
    if (item) PLOVRIN_CHECK(eraseTrashItem(call.db, trashItemRowOf(*item)));
  }
  // Counts the items that were there at the start, so one that went along with its category is
  // counted too.
  int64_t purged = static_cast<int64_t>(rows.size());
  std::string message = purged == 0   ? std::string("The trash was already empty.")
                        : purged == 1 ? std::string("Deleted 1 thing for good.")
                                      : fmt::format("Deleted {} things for good.", purged);
  return jsonReply(JSON{{"message", message}, {"purged", purged}});
}

}  // namespace

// Listing and emptying ask for call.me(), so these routes need a signed-in caller. POST
// /v1/trash/restore has the same shape as DELETE /v1/trash/{item}, and only the method keeps them
// apart.
void addTrashRoutes(Router& router) {
  router.add("GET", "/v1/trash", Access::signedIn, listTrash);
  router.add("DELETE", "/v1/trash", Access::signedIn, emptyTrash);
  router.add("POST", "/v1/trash/restore", Access::signedIn, restoreSeveral);
  router.add("POST", "/v1/trash/{item}/restore", Access::signedIn, restoreOne);
  router.add("DELETE", "/v1/trash/{item}", Access::signedIn, purgeOne);
}

}  // namespace plovrin::sandbox
