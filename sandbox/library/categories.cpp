// Categories: lists (own and a space's), one category, the create and edit forms and the
// saving of a form with its dimensions, deletion to the trash, and duplicate topics.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "sandbox/library/access.h"
#include "sandbox/library/category_form.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/paging.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Searching, sorting and paging are done in memory on the categories the caller can see, so both
// list routes share them. Page and order are read first, and a request with a wrong one ends
// before the list is touched.
Result<Reply> listCategories(const Call& call, std::vector<CategoryRow> all) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  // A word added here needs its own branch in `before` below; without one it would sort by name.
  PLOVRIN_TRY(
      auto order,
      listOrder(
          call,
          {{"name", false}, {"updated", true}, {"recent", true}, {"topics", true}, {"visibility", false}}));
  std::string search = searchOf(call);
  std::erase_if(all, [&](const CategoryRow& c) { return !containsIgnoringCase(c.name, search); });
  // Each branch ends with the id, so two categories never compare as equal and the order of a
  // list, and with it the cut into pages, is the same from one request to the next.
  auto before = [&](const CategoryRow& a, const CategoryRow& b) {
    if (order.sort == "updated") return std::tie(a.updatedAt, a.id) < std::tie(b.updatedAt, b.id);
    if (order.sort == "recent") return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    if (order.sort == "topics") return std::tie(a.topicsCount, a.id) < std::tie(b.topicsCount, b.id);
    if (order.sort == "visibility") return std::tie(a.visibility, a.id) < std::tie(b.visibility, b.id);
    // Kept in variables because std::tie takes references and cannot bind to the values returned
    // by sortKey.
    std::string an = sortKey(a.name), bn = sortKey(b.name);
    return std::tie(an, a.id) < std::tie(bn, b.id);
  };
  // Descending swaps the arguments. Negating `before` would call an element smaller than itself,
  // which std::stable_sort does not allow. The swap turns the ids round too: of two categories
  // updated at the same moment, ids 3 and 7, 7 comes first.
  std::stable_sort(all.begin(), all.end(), [&](const CategoryRow& a, const CategoryRow& b) {
    return order.descending ? before(b, a) : before(a, b);
  });
  // Counted after the search and before the list is moved into pageOf, so it is the number of all
  // matches and not of those on the page.
  size_t total = all.size();
  JSON items = JSON::array();
  for (const auto& category : pageOf(std::move(all), page)) items.push_back(categoryJSON(category));
  return jsonReply(JSON{{"data", std::move(items)}, {"pagination", pagination(page, total)}});
}

Result<Reply> ownCategories(Call& call) {
  PLOVRIN_TRY(auto all, categoriesIn(call, std::nullopt));
  return listCategories(call, std::move(all));
}

Result<Reply> spaceCategories(Call& call) {
  // Makes a space the caller is not in a 404; categoriesIn alone would answer with an empty list.
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  PLOVRIN_TRY(auto all, categoriesIn(call, space.id));
  return listCategories(call, std::move(all));
}

Result<Reply> showCategory(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto detail, categoryDetailJSON(call.db, category));
  return jsonReply(JSON{{"data", std::move(detail)}});
}

// The space does no more than choose the kind of form, but it must be one the caller belongs to,
// else 404. An empty space= counts as none.
Result<Reply> newForm(Call& call) {
  bool inSpace = false;
  if (auto space = call.queryValue("space"); space && !space->empty()) {
    PLOVRIN_CHECK(visibleSpace(call, *space));
    inSpace = true;
  }
  return jsonReply(JSON{{"form", newCategoryForm(inSpace)}});
}

// Seeing comes before managing, so a category the caller cannot see is a 404 and one they can see
// but not change a 403.
Result<Reply> editForm(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_CHECK(mayManage(call, category));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  return jsonReply(JSON{{"form", categoryForm(category, dimensions)}});
}

// Looks at the overall scores and the scores by dimension together, including those of dimensions
// taken off earlier. Ratings and topics in the trash do not count. The category id is bound twice,
// once for each half of the UNION.
Status checkScaleHoldsRatings(Call& call, const CategoryRow& category, const Scale& scale) {
  PLOVRIN_TRY(
      auto row,
      call.db.one("SELECT MIN(score) AS low, MAX(score) AS high FROM ("
                  " SELECT r.score FROM ratings r JOIN topics t ON t.id = r.topic_id"
                  "  WHERE t.category_id = ? AND r.deleted_at IS NULL AND t.deleted_at IS NULL"
                  " UNION ALL SELECT s.score FROM rating_scores s JOIN ratings r ON r.id = s.rating_id"
                  "  JOIN topics t ON t.id = r.topic_id WHERE t.category_id = ? AND r.deleted_at IS NULL"
                  "  AND t.deleted_at IS NULL)",
                  {category.id, category.id}));
  // MIN and MAX over no rows still give one row, with nulls in it: nothing is rated yet and any
  // scale will do.
  if (!row || row->isNull("low")) return ok();
  double low = row->real("low"), high = row->real("high");
  // Both ends belong to the scale. With a highest score of 9, a maximum of 5 is refused, while 9
  // or 20 passes.
  if (low < scale.min || high > scale.max) {
    return fieldError("rating_scale",
                      fmt::format("Ratings of {} go from {} to {}; the scale must still hold them.",
                                  category.name, scoreJSON(low).dump(), scoreJSON(high).dump()));
  }
  return ok();
}

// Brings the stored dimensions in line with the form: those with an id are changed, those without
// are added, and those in `current` that the form no longer names are marked as removed. The
// update goes by id alone, so the ids must have been matched against this category's dimensions
// before.
Status saveDimensions(Call& call, int64_t categoryID, const std::vector<DimensionRow>& current,
                      const std::vector<DimensionInput>& dimensions) {
  // The place in the form becomes the stored position, counted through changed and new dimensions
  // alike.
  int position = 0;
  for (const auto& d : dimensions) {
    if (d.id) {
      PLOVRIN_CHECK(
          call.db.exec("UPDATE dimensions SET name = ?, description = ?, weight = ?, position = ? "
                       "WHERE id = ?",
                       {d.name, d.description, d.weight, position++, *d.id}));
      continue;
    }
    PLOVRIN_TRY(auto pid, newPublicID(call.db, "dimensions", d.name));
    PLOVRIN_CHECK(
        call.db.exec("INSERT INTO dimensions (pid, category_id, name, description, weight, position) VALUES "
                     "(?, ?, ?, ?, ?, ?)",
                     {pid, categoryID, d.name, d.description, d.weight, position++}));
  }
  for (const auto& c : current) {
    // A new dimension has no id and so equals no current one. When a category is created `current`
    // is empty and this loop does nothing.
    bool kept = std::any_of(dimensions.begin(), dimensions.end(),
                            [&](const DimensionInput& d) { return d.id == c.id; });
    if (kept) continue;
    // A dimension taken off keeps its past scores in the rating history unless asked otherwise.
    PLOVRIN_CHECK(call.db.exec("UPDATE dimensions SET removed_at = ? WHERE id = ?", {call.now, c.id}));
  }
  return ok();
}

// Reads the category back instead of echoing the form, so the reply to a save has the same data as
// showCategory. The id must be that of an existing row, since the result of the lookup is used
// without a test.
Result<Reply> savedCategory(Call& call, int64_t id, const std::string& message, int status) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT pid FROM categories WHERE id = ?", {id}));
  PLOVRIN_TRY(auto category, visibleCategory(call, row->text("pid")));
  PLOVRIN_TRY(auto detail, categoryDetailJSON(call.db, category));
  return jsonReply(JSON{{"message", message}, {"data", std::move(detail)}}, status);
}

// Expects a space the caller has been checked against. There are no current dimensions to pass to
// the form reader, so a dimension in the form that names an id is refused.
Result<Reply> createCategory(Call& call, std::optional<SpaceRow> space) {
  const Words& visibilities = space ? kSpaceVisibilities : kOwnVisibilities;
  PLOVRIN_TRY(auto input, readCategoryForm(call.body, std::nullopt, visibilities, {}));
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "categories", input.name));
  // Inserted before the dimensions, which need its id. Both times are call.now, so a new category
  // starts with updated_at equal to created_at.
  PLOVRIN_TRY(
      auto id,
      call.db.insert(
          "INSERT INTO categories (pid, owner_id, space_id, name, description, icon, color, kind, scale_min, "
          "scale_max, visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {pid, call.me().id, space ? std::optional<int64_t>(space->id) : std::nullopt, input.name,
           input.description, input.icon, input.color, input.kind, input.scale.min, input.scale.max,
           input.visibility, call.now, call.now}));
  if (input.dimensions) PLOVRIN_CHECK(saveDimensions(call, id, {}, *input.dimensions));
  return savedCategory(call, id, "Category created.", 201);
}

Result<Reply> createOwnCategory(Call& call) { return createCategory(call, std::nullopt); }

// Membership is enough, whatever the role; the member becomes the owner and may manage the
// category later.
Result<Reply> createSpaceCategory(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  return createCategory(call, space);
}

// The checks that can refuse the form come before the first write, so a refused form leaves the
// category as it was.
Result<Reply> updateCategory(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_CHECK(mayManage(call, category));
  // Read once and used twice: to check the ids in the form, and in saveDimensions to find what was
  // taken off.
  PLOVRIN_TRY(auto current, dimensionsOf(call.db, category.id));
  PLOVRIN_TRY(auto input, readCategoryForm(call.body, category, visibilitiesFor(category), current));
  // An unchanged scale needs no look at the ratings.
  if (input.scale.min != category.scale.min || input.scale.max != category.scale.max) {
    PLOVRIN_CHECK(checkScaleHoldsRatings(call, category, input.scale));
  }
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE categories SET name = ?, description = ?, icon = ?, color = ?, kind = ?, scale_min = ?, "
      "scale_max = ?, visibility = ?, updated_at = ? WHERE id = ?",
      {input.name, input.description, input.icon, input.color, input.kind, input.scale.min, input.scale.max,
       input.visibility, call.now, category.id}));
  // Without a list in the input the dimensions stay as they are; a list that is there but empty
  // would take all of them off.
  if (input.dimensions) PLOVRIN_CHECK(saveDimensions(call, category.id, current, *input.dimensions));
  // Must follow saveDimensions, which sets removed_at: run before it, the scores of a dimension
  // taken off by this very form would stay.
  if (input.dropScores) {
    // Dropping covers every dimension off the scale, also those taken off by earlier edits.
    PLOVRIN_CHECK(
        call.db.exec("DELETE FROM rating_scores WHERE dimension_id IN "
                     "(SELECT id FROM dimensions WHERE category_id = ? AND removed_at IS NOT NULL)",
                     {category.id}));
  }
  return savedCategory(call, category.id, "Category saved.", 200);
}

// The name in the reply comes from the row read before the move. A second delete is a 404, since
// visibleCategory leaves out what is in the trash.
Result<Reply> deleteCategory(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_CHECK(mayManage(call, category));
  PLOVRIN_TRY(auto trashID, moveToTrash(call, TrashKind::category, category.id, category.name));
  return trashedReply(fmt::format("{} and its topics are in the trash.", category.name), trashID);
}

// Names that differ only in case, blanks or punctuation count as the same.
std::string duplicateKey(const std::string& name) {
  // "Past Lives" and "past lives!" both become "pastlives".
  std::string key;
  for (char c : folded(name)) {
    // std::isalnum is undefined for negative values, which a plain char can have for bytes from
    // 0x80 up.
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are parts of longer UTF-8 characters and are kept, so accented letters
    // and other scripts still tell names apart. Punctuation outside ASCII is kept too.
    if (byte >= 0x80 || std::isalnum(byte)) key += c;
  }
  return key;
}

Result<Reply> duplicates(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topics, topicsIn(call, category));
  // Keeps the keys in the order first met, as the map would give the groups sorted by key.
  std::vector<std::string> order;
  std::map<std::string, std::vector<TopicRow>> groups;
  for (const auto& topic : topics) {
    std::string key = duplicateKey(topic.name);
    if (key.empty()) continue;
    // Asked before groups[key], which creates the entry.
    if (!groups.count(key)) order.push_back(key);
    groups[key].push_back(topic);
  }
  JSON data = JSON::array();
  for (const auto& key : order) {
    const auto& group = groups[key];
    if (group.size() < 2) continue;
    JSON members = JSON::array();
    for (size_t i = 0; i < group.size(); ++i) {
      // One query a topic, made just for groups of two or more. COUNT gives a row even when there
      // are no ratings, so the result is read without a test.
      PLOVRIN_TRY(auto count,
                  call.db.one("SELECT COUNT(*) AS n FROM ratings WHERE topic_id = ? AND deleted_at IS NULL",
                              {group[i].id}));
      // The first one entered is the one to keep; the later ones look like the duplicates.
      members.push_back(JSON{{"id", group[i].pid},
                             {"name", group[i].name},
                             {"ratingsCount", count->integer("n")},
                             {"likelyDuplicate", i > 0}});
    }
    data.push_back(JSON{{"reason", "same name"}, {"topics", std::move(members)}});
  }
  return jsonReply(JSON{{"data", std::move(data)}});
}

}  // namespace

// The names in braces are those the handlers ask call.param for and must match them. The routes
// ask for a signed-in caller, whose id the handlers use through call.me(); what that caller may
// see or change the handlers check themselves. The fixed path /create stands ahead of /{category},
// whose shape it also fits.
void addCategoryRoutes(Router& router) {
  router.add("GET", "/v1/categories", Access::signedIn, ownCategories);
  router.add("POST", "/v1/categories", Access::signedIn, createOwnCategory);
  router.add("GET", "/v1/categories/create", Access::signedIn, newForm);
  router.add("GET", "/v1/categories/{category}", Access::signedIn, showCategory);
  router.add("GET", "/v1/categories/{category}/edit", Access::signedIn, editForm);
  router.add("PUT", "/v1/categories/{category}", Access::signedIn, updateCategory);
  router.add("DELETE", "/v1/categories/{category}", Access::signedIn, deleteCategory);
  router.add("GET", "/v1/categories/{category}/duplicates", Access::signedIn, duplicates);
  router.add("GET", "/v1/spaces/{space}/categories", Access::signedIn, spaceCategories);
  router.add("POST", "/v1/spaces/{space}/categories", Access::signedIn, createSpaceCategory);
}

}  // namespace plovrin::sandbox
