// Spaces: the caller's spaces, one space, and its members. (A space's categories and
// collections are served with categories and collections.)
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/access.h"
#include "sandbox/paging.h"
#include "sandbox/records.h"
#include "sandbox/routes.h"
#include "sandbox/text.h"

namespace plovrin::sandbox {

namespace {

// The counts are scalar subqueries in a SELECT without a FROM, which yields exactly one row even
// for an empty space, so the row is dereferenced without a check. Trashed categories, topics and
// collections are left out, and a topic also drops out when its category is in the trash.
Result<Json> spaceJson(const Call& call, const SpaceRow& space) {
  PLOVRIN_TRY(
      auto counts,
      call.db.one(
          "SELECT (SELECT COUNT(*) FROM space_members WHERE space_id = ?1) AS members, "
          "(SELECT COUNT(*) FROM categories WHERE space_id = ?1 AND deleted_at IS NULL) AS categories, "
          "(SELECT COUNT(*) FROM topics t JOIN categories c ON c.id = t.category_id WHERE c.space_id = ?1 "
          " AND c.deleted_at IS NULL AND t.deleted_at IS NULL) AS topics, "
          "(SELECT COUNT(*) FROM collections WHERE space_id = ?1 AND deleted_at IS NULL) AS collections",
          {space.id}));
  const Row& n = *counts;
  return Json{{"id", space.pid},
              {"name", space.name},
              {"description", optionalText(space.description)},
              {"visibility", space.visibility},
              {"role", space.role},
              {"membersCount", n.integer("members")},
              {"categoriesCount", n.integer("categories")},
              {"topicsCount", n.integer("topics")},
              {"collectionsCount", n.integer("collections")}};
}

Result<Reply> listSpaces(Call& call) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  PLOVRIN_TRY(auto order, listOrder(call, {{"name", false}, {"recent", true}}));
  PLOVRIN_TRY(auto spaces, spacesOf(call));
  std::string search = searchOf(call);
  std::erase_if(spaces, [&](const SpaceRow& s) { return !containsIgnoringCase(s.name, search); });
  // Ids stand in for age under "recent", a lower id being the older space. Under "name" the id
  // breaks ties, so that two spaces with the same name keep one fixed order and do not swap
  // between pages.
  auto before = [&](const SpaceRow& a, const SpaceRow& b) {
    if (order.sort == "recent") return a.id < b.id;
    std::string an = sortKey(a.name), bn = sortKey(b.name);
    return std::tie(an, a.id) < std::tie(bn, b.id);
  };
  // Descending order swaps the arguments instead of negating the result: a negated comparison
  // would call equal elements less than each other, which std::stable_sort does not allow.
  std::stable_sort(spaces.begin(), spaces.end(), [&](const SpaceRow& a, const SpaceRow& b) {
    return order.descending ? before(b, a) : before(a, b);
  });
  // Taken after the search filter, so the pagination counts matches only, and before the list is
  // moved into pageOf, after which its size can no longer be relied on.
  size_t total = spaces.size();
  Json items = Json::array();
  for (const auto& space : pageOf(std::move(spaces), page)) {
    // Runs one counting query per space, which is why it comes after paging: only the spaces on
    // the requested page are counted.
    PLOVRIN_TRY(auto json, spaceJson(call, space));
    items.push_back(std::move(json));
  }
  return jsonReply(Json{{"data", std::move(items)}, {"pagination", pagination(page, total)}});
}

Result<Reply> showSpace(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  PLOVRIN_TRY(auto json, spaceJson(call, space));
  return jsonReply(Json{{"data", std::move(json)}});
}

Result<Reply> members(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  // Ratings are tied to the space through their topic's category, so what a member rated elsewhere
  // does not count here. MAX over no rows is NULL, which becomes a null lastRatedAt below, while
  // COUNT gives 0. Members come in joining order, with the user id deciding between equal times.
  PLOVRIN_TRY(
      auto rows,
      call.db.query(
          "SELECT u.id, u.name, u.username, m.role, m.joined_at, "
          "(SELECT COUNT(*) FROM ratings r JOIN topics t ON t.id = r.topic_id JOIN categories c ON c.id = "
          "t.category_id "
          " WHERE r.user_id = u.id AND c.space_id = ?1 AND r.deleted_at IS NULL AND t.deleted_at IS NULL) AS "
          "ratings, "
          "(SELECT MAX(r.created_at) FROM ratings r JOIN topics t ON t.id = r.topic_id "
          " JOIN categories c ON c.id = t.category_id WHERE r.user_id = u.id AND c.space_id = ?1 "
          " AND r.deleted_at IS NULL) AS last_rated "
          "FROM space_members m JOIN users u ON u.id = m.user_id WHERE m.space_id = ?1 ORDER BY m.joined_at, "
          "u.id",
          {space.id}));
  Json list = Json::array();
  // Counted in the same pass that builds the list, for canLeave below: with one admin, that admin
  // may not leave; with two, either may; an ordinary member always may.
  int admins = 0;
  for (const auto& row : rows) {
    if (row.text("role") == "admin") ++admins;
    list.push_back(Json{
        {"name", row.text("name")},
        {"username", row.text("username")},
        {"role", row.text("role")},
        {"joinedAt", isoTime(row.integer("joined_at"))},
        {"ratings", row.integer("ratings")},
        {"lastRatedAt", row.isNull("last_rated") ? Json(nullptr) : Json(isoTime(row.integer("last_rated")))},
        {"isCurrentUser", row.integer("id") == call.me().id}});
  }
  bool admin = space.role == "admin";
  // The last admin cannot leave: someone has to keep the space.
  bool canLeave = !admin || admins > 1;
  return jsonReply(Json{{"members", std::move(list)},
                        {"pendingInvitations", Json::array()},
                        {"canManageMembers", admin},
                        {"canLeave", canLeave}});
}

}  // namespace

void addSpaceRoutes(Router& router) {
  router.add("GET", "/v1/spaces", Access::signedIn, listSpaces);
  router.add("GET", "/v1/spaces/{space}", Access::signedIn, showSpace);
  router.add("GET", "/v1/spaces/{space}/members", Access::signedIn, members);
}

}  // namespace plovrin::sandbox
