// Collections: the caller's collection list and a space's, enough to name collections.
#include <algorithm>

#include "sandbox/access.h"
#include "sandbox/paging.h"
#include "sandbox/routes.h"
#include "sandbox/text.h"

namespace plovrin::sandbox {

namespace {

// A finished list entry with its sort values beside it, so that sorting need not read them back
// from the JSON. `name` holds the sort key, not the name shown.
struct CollectionItem {
  Json json;
  std::string name;
  int64_t id;
  int64_t createdAt;
  int64_t updatedAt;
};

// No space id means the caller's own library. The search, sort and paging are done in memory on
// the rows read.
Result<Reply> listCollections(const Call& call, std::optional<int64_t> spaceId) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  PLOVRIN_TRY(auto order, listOrder(call, {{"name", false}, {"recent", true}, {"updated", true}}));
  // Both conditions take exactly one parameter, so the query binds a single id either way. A
  // collection the caller made in a space is absent from their own list, as that one requires
  // space_id to be null.
  std::string where = spaceId ? "c.space_id = ?" : "c.space_id IS NULL AND c.owner_id = ?";
  // The count leaves out topics that are deleted themselves or whose category is.
  PLOVRIN_TRY(
      auto rows,
      call.db.query(
          "SELECT c.*, (SELECT COUNT(*) FROM collection_topics ct JOIN topics t ON t.id = ct.topic_id "
          " JOIN categories k ON k.id = t.category_id WHERE ct.collection_id = c.id AND t.deleted_at IS NULL "
          " AND k.deleted_at IS NULL) AS topics_count "
          "FROM collections c WHERE c.deleted_at IS NULL AND " +
              where + " ORDER BY c.id",
          {spaceId ? *spaceId : call.me().id}));
  std::string search = searchOf(call);
  std::vector<CollectionItem> items;
  for (const auto& row : rows) {
    std::string name = row.text("name");
    if (!containsIgnoringCase(name, search)) continue;
    Json json{{"id", row.text("pid")},
              {"name", name},
              {"topicsCount", row.integer("topics_count")},
              {"isSmart", row.integer("is_smart") != 0},
              {"visibility", row.text("visibility")}};
    items.push_back(CollectionItem{std::move(json), sortKey(name), row.integer("id"),
                                   row.integer("created_at"), row.integer("updated_at")});
  }
  // The id settles ties, which keeps pages steady; "name" is what remains after the other two
  // sorts.
  auto before = [&](const CollectionItem& a, const CollectionItem& b) {
    if (order.sort == "recent") return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    if (order.sort == "updated") return std::tie(a.updatedAt, a.id) < std::tie(b.updatedAt, b.id);
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  };
  std::stable_sort(items.begin(), items.end(), [&](const CollectionItem& a, const CollectionItem& b) {
    // Swapping the arguments keeps the comparison strict for equal rows, which negating it would
    // not.
    return order.descending ? before(b, a) : before(a, b);
  });
  // Counted after the search and before the items are moved into the page.
  size_t total = items.size();
  Json list = Json::array();
  for (auto& item : pageOf(std::move(items), page)) list.push_back(std::move(item.json));
  return jsonReply(Json{{"data", std::move(list)}, {"pagination", pagination(page, total)}});
}

Result<Reply> ownCollections(Call& call) { return listCollections(call, std::nullopt); }

Result<Reply> spaceCollections(Call& call) {
  // Returns the error for a space the caller cannot see before any collection is read.
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  return listCollections(call, space.id);
}

}  // namespace

void addCollectionRoutes(Router& router) {
  router.add("GET", "/v1/collections", Access::signedIn, ownCollections);
  router.add("GET", "/v1/spaces/{space}/collections", Access::signedIn, spaceCollections);
}

}  // namespace plovrin::sandbox
