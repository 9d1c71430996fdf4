// Categories: lists (own and a space's), one category, the create and edit forms and their
// saving with the scale and weighted dimensions, deletion to the trash, and duplicate topics.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>

#include "sandbox/access.h"
#include "sandbox/fields.h"
#include "sandbox/ids.h"
#include "sandbox/paging.h"
#include "sandbox/records.h"
#include "sandbox/routes.h"
#include "sandbox/text.h"
#include "sandbox/trash.h"

namespace plovrin::sandbox {

namespace {

// Used twice: it prefills the create form, and readCategory() falls back to it when a new category
// names no icon or any form sends a blank one.
constexpr const char* kDefaultIcon = "ph-duotone ph-star";
// Only prefills the create form. Unlike the icon it is no fallback: a category posted without a
// color is saved with none.
constexpr const char* kDefaultColor = "#c2410c";

// Shared by both list routes: takes the categories already chosen by the caller, then filters by
// the search, sorts, counts and cuts out the page, in that order. The vector is taken by value
// because it is filtered and sorted in place.
Result<Reply> listCategories(const Call& call, std::vector<CategoryRow> all) {
  auto page = pageRequest(call);
  if (!page) return page.error();
  auto order = listOrder(
      call, {{"name", false}, {"updated", true}, {"recent", true}, {"topics", true}, {"visibility", false}});
  if (!order) return order.error();
  std::string search = searchOf(call);
  std::erase_if(all, [&](const CategoryRow& c) { return !containsIgnoringCase(c.name, search); });
  // Ascending comparison for the chosen sort. The id follows the sort value in each branch, so
  // rows with equal values have a fixed order and cannot move between pages from one request to
  // the next.
  auto before = [&](const CategoryRow& a, const CategoryRow& b) {
    if (order->sort == "updated") return std::tie(a.updatedAt, a.id) < std::tie(b.updatedAt, b.id);
    if (order->sort == "recent") return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    if (order->sort == "topics") return std::tie(a.topicsCount, a.id) < std::tie(b.topicsCount, b.id);
    if (order->sort == "visibility") return std::tie(a.visibility, a.id) < std::tie(b.visibility, b.id);
    // Reached for "name" and for no other sort offered above. The keys are held in locals because
    // std::tie takes references and cannot bind to temporaries.
    std::string an = sortKey(a.name), bn = sortKey(b.name);
    return std::tie(an, a.id) < std::tie(bn, b.id);
  };
  std::stable_sort(all.begin(), all.end(), [&](const CategoryRow& a, const CategoryRow& b) {
    // Descending swaps the arguments rather than negating the result, since a negated "less than"
    // would hold for equal rows and break the sort's contract. Ties turn round too: topic counts 3
    // (id 5), 3 (id 9) and 1 (id 2) come out as ids 9, 5, 2.
    return order->descending ? before(b, a) : before(a, b);
  });
  // Taken after the search but before pageOf() consumes the vector, so the pagination reports all
  // matches and not just those on this page.
  size_t total = all.size();
  Json items = Json::array();
  for (const auto& category : pageOf(std::move(all), *page)) items.push_back(categoryJson(category));
  return jsonReply(Json{{"data", std::move(items)}, {"pagination", pagination(*page, total)}});
}

Result<Reply> ownCategories(Call& call) {
  // No space id selects the caller's own library.
  auto all = categoriesIn(call, std::nullopt);
  if (!all) return all.error();
  return listCategories(call, std::move(*all));
}

Result<Reply> spaceCategories(Call& call) {
  // The space is resolved first, so one the caller cannot see ends in that error before any
  // category is read.
  auto space = visibleSpace(call, call.param("space"));
  if (!space) return space.error();
  auto all = categoriesIn(call, space->id);
  if (!all) return all.error();
  return listCategories(call, std::move(*all));
}

Result<Reply> showCategory(Call& call) {
  auto category = visibleCategory(call, call.param("category"));
  if (!category) return category.error();
  auto detail = categoryDetailJson(call.db, *category);
  if (!detail) return detail.error();
  return jsonReply(Json{{"data", std::move(*detail)}});
}

// Gives the starting values for a create form and stores nothing. A space in the query changes
// only the suggested visibility; an empty one counts as no space.
Result<Reply> newCategoryForm(Call& call) {
  std::string visibility = "private";
  if (auto space = call.queryValue("space"); space && !space->empty()) {
    auto found = visibleSpace(call, *space);
    if (!found) return found.error();
    visibility = "space_members";
  }
  return jsonReply(Json{{"form", Json{{"name", ""},
                                      {"description", nullptr},
                                      {"icon", kDefaultIcon},
                                      {"color", kDefaultColor},
                                      {"kind", nullptr},
                                      {"visibility", visibility},
                                      {"rating_scale_min", 1},
                                      {"rating_scale", 10},
                                      {"dimensions", Json::array()},
                                      {"dimension_history_policy", "keep"}}}});
}

Result<Reply> editCategoryForm(Call& call) {
  auto category = visibleCategory(call, call.param("category"));
  if (!category) return category.error();
  // Seeing a category is not enough to get its edit form: the same check guards updating and
  // deleting.
  PLOVRIN_CHECK(mayManage(call, *category));
  auto dimensions = dimensionsOf(call.db, category->id);
  if (!dimensions) return dimensions.error();
  Json dims = Json::array();
  for (const auto& d : *dimensions) dims.push_back(dimensionJson(d));
  // The form always offers "keep" as the history policy, whatever an earlier save chose, so
  // sending it back unchanged deletes no past scores.
  return jsonReply(Json{{"form", Json{{"name", category->name},
                                      {"description", optionalText(category->description)},
                                      {"icon", category->icon},
                                      {"color", optionalText(category->color)},
                                      {"kind", optionalText(category->kind)},
                                      {"visibility", category->visibility},
                                      {"rating_scale_min", category->scale.min},
                                      {"rating_scale", category->scale.max},
                                      {"dimensions", std::move(dims)},
                                      {"dimension_history_policy", "keep"}}}});
}

// One entry of the form's dimension list. With an id, saveDimensions() updates that row; without
// one it inserts a new row.
struct DimensionInput {
  std::optional<int64_t> id;  // the current dimension it keeps
  std::string name;
  std::optional<std::string> description;
  // Applies when the form gives no weight, also for a dimension that is kept: its stored weight is
  // then overwritten with 1.
  int weight = 1;
};

// What a saved form sets; a member left out of the form keeps the category's value.
struct CategoryInput {
  std::string name;
  std::optional<std::string> description;
  std::string icon;
  std::optional<std::string> color;
  std::optional<std::string> kind;
  std::string visibility;
  Scale scale;
  // None leaves the dimensions as they are, while an empty list takes every one of them off. The
  // two must not be confused.
  std::optional<std::vector<DimensionInput>> dimensions;
  // Set by the "remove" policy: the scores of dimensions off the scale are deleted after the save.
  bool dropScores = false;
};

std::optional<std::string> emptyAsNone(std::optional<std::string> text) {
  // Blanks alone count as empty, but other text is returned untrimmed: "  " becomes none and " fun
  // " stays " fun ".
  if (text && trimmed(*text).empty()) return std::nullopt;
  return text;
}

// Reads the dimension list into input, noting problems under paths such as "dimensions.2.weight"
// and carrying on, so one reply can name them all. `current` holds the dimensions the form may
// refer to by id.
void readDimensions(Fields& fields, Problems& problems, const std::vector<DimensionRow>& current,
                    CategoryInput& input) {
  const Json& raw = fields.raw("dimensions");
  // Set before the null check on purpose: a form that sends null for the dimensions gets an empty
  // list, which takes them all off, and not "unchanged".
  input.dimensions = std::vector<DimensionInput>();
  if (raw.is_null()) return;
  // A multipart form sends a list as numbered members ("dimensions[0][name]"): an object.
  if (!raw.is_array() && !raw.is_object()) {
    problems.add("dimensions", "The dimensions must be a list.");
    return;
  }
  // Folded names accepted so far. Names that failed a check are not added, so a later entry is
  // never called a duplicate of a refused one.
  std::vector<std::string> seen;
  size_t index = 0;
  // Walking an object yields its values, so the multipart form and a real list go through the same
  // steps.
  for (const auto& item : raw) {
    // The index moves on even for an entry that is then skipped, which keeps the later paths in
    // step with the form: after a bad entry 0, the next is still "dimensions.1".
    std::string at = fmt::format("dimensions.{}", index++);
    if (!item.is_object()) {
      problems.add(at, "Each dimension must be an object with a name and a weight.");
      continue;
    }
    DimensionInput d;
    // A missing name, or one that is not text, ends up as "" and gets the same message as a blank
    // one.
    const Json& name = item.contains("name") ? item.at("name") : Json();
    d.name = name.is_string() ? trimmed(name.get<std::string>()) : "";
    if (d.name.empty()) {
      problems.add(at + ".name", "Each dimension needs a name.");
    } else if (d.name.size() > 60) {
      problems.add(at + ".name", "A dimension's name may be at most 60 characters.");
    } else if (std::find(seen.begin(), seen.end(), folded(d.name)) != seen.end()) {
      problems.add(at + ".name", fmt::format("Two dimensions are named {}.", d.name));
    } else {
      seen.push_back(folded(d.name));
    }
    if (item.contains("weight") && !item.at("weight").is_null()) {
      auto weight = numberOf(item.at("weight"));
      // Comparing with the floor refuses fractions: 2.5 has floor 2 and fails, while 3.0 equals
      // its floor and is stored as 3. The range test comes before the cast to int.
      if (!weight || *weight != std::floor(*weight) || *weight < 1 || *weight > 10) {
        problems.add(at + ".weight", "A dimension's weight is a whole number from 1 to 10.");
      } else {
        d.weight = static_cast<int>(*weight);
      }
    }
    const Json& description = item.contains("description") ? item.at("description") : Json();
    if (description.is_string()) {
      d.description = emptyAsNone(description.get<std::string>());
    } else if (!description.is_null()) {
      problems.add(at + ".description", "A dimension's description must be text.");
    }
    const Json& id = item.contains("id") ? item.at("id") : Json();
    // An empty id is treated like a missing one, so the entry becomes a new dimension. Only a
    // value that is neither text nor null is an error.
    if (id.is_string() && !id.get<std::string>().empty()) {
      std::string pid = id.get<std::string>();
      // The search covers `current` alone. This matters because saveDimensions() updates by row id
      // without naming the category, so an id that is not on this scale has to be refused here.
      // When creating, `current` is empty and any id is refused.
      auto match =
          std::find_if(current.begin(), current.end(), [&](const DimensionRow& c) { return c.pid == pid; });
      if (match == current.end()) {
        problems.add(at + ".id", fmt::format("There is no dimension {} on this category's scale.", pid));
      } else {
        d.id = match->id;
      }
    } else if (!id.is_null() && !id.is_string()) {
      problems.add(at + ".id", "A dimension's id must be text.");
    }
    // Entries with problems are added as well. They go no further, because readCategory() returns
    // the problems instead of the input.
    input.dimensions->push_back(std::move(d));
  }
}

// Turns the request body into a complete CategoryInput. It starts from the existing category, or
// from defaults when creating, lets the fields sent replace those values, and fails at the end
// with all the problems found. `visibilities` holds the words allowed here, and its first is the
// default for a new category, so it must not be empty.
Result<CategoryInput> readCategory(Call& call, const std::optional<CategoryRow>& existing,
                                   const Words& visibilities, const std::vector<DimensionRow>& current) {
  Problems problems;
  Fields fields(call.body, problems);
  CategoryInput input;
  if (existing) {
    // The values are matched by position, so they must follow the order of CategoryInput's
    // members. The last two mean "dimensions untouched" and "keep the scores".
    input = CategoryInput{existing->name,  existing->description, existing->icon,
                          existing->color, existing->kind,        existing->visibility,
                          existing->scale, std::nullopt,          false};
  } else {
    input.icon = kDefaultIcon;
    input.visibility = visibilities.front();
  }

  // Creating always needs a name. An update may leave it out, but a name sent blank is refused
  // rather than ignored.
  if (!existing || fields.has("name")) {
    input.name = trimmed(fields.text("name").value_or(""));
    if (input.name.empty()) {
      problems.add("name", "The name is required.");
    } else if (input.name.size() > 100) {
      problems.add("name", "The name may be at most 100 characters.");
    }
  }
  // A blank description clears the stored one; leaving the field out keeps it. Color and kind
  // follow the same rule.
  if (fields.has("description")) input.description = emptyAsNone(fields.text("description"));
  if (fields.has("icon")) {
    auto icon = trimmed(fields.text("icon").value_or(""));
    // A blank icon resets to the default, as an icon is never stored empty. Otherwise rfind() with
    // position 0 tests the start of the text only: "ph-duotone ph-film" passes, "film ph-x" does
    // not.
    if (icon.empty()) {
      input.icon = kDefaultIcon;
    } else if (icon.rfind("ph-", 0) != 0 || icon.size() > 100) {
      problems.add("icon", "The icon must be a Phosphor icon class, such as ph-duotone ph-film.");
    } else {
      input.icon = icon;
    }
  }
  if (fields.has("color")) {
    input.color = emptyAsNone(fields.text("color"));
    // Three or six hex digits and nothing around them, as regex_match() must cover the whole text:
    // "#abc" passes, "#abcd" fails. Being static, the pattern is compiled once.
    static const std::regex kColor("#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})");
    if (input.color && !std::regex_match(*input.color, kColor)) {
      problems.add("color", "The color must look like #c2410c.");
    }
  }
  if (fields.has("kind")) {
    input.kind = emptyAsNone(fields.text("kind"));
    if (input.kind && !isOneOf(*input.kind, kKinds)) {
      problems.add("kind", fmt::format("The kind must be {}.", listed(kKinds)));
    }
  }
  if (fields.has("visibility")) {
    input.visibility = fields.text("visibility").value_or("");
    // The allowed words differ between an own category and one in a space, so they come from the
    // caller.
    if (!isOneOf(input.visibility, visibilities)) {
      problems.add("visibility", fmt::format("The visibility must be {}.", listed(visibilities)));
    }
  }
  if (fields.has("rating_scale_min")) {
    auto min = fields.integer("rating_scale_min");
    if (!min || (*min != 0 && *min != 1)) {
      // Reading the integer may already have noted a problem for this field; the check avoids a
      // second message for the same mistake.
      if (!problems.has("rating_scale_min"))
        problems.add("rating_scale_min", "The scale must start at 0 or 1.");
    } else {
      input.scale.min = static_cast<int>(*min);
    }
  }
  if (fields.has("rating_scale")) {
    auto max = fields.integer("rating_scale");
    // The start accepted above is at most 1 and the end at least 2, so the two can never cross and
    // need no comparison with each other.
    if (!max || *max < 2 || *max > 100) {
      if (!problems.has("rating_scale"))
        problems.add("rating_scale", "The scale must end between 2 and 100.");
    } else {
      input.scale.max = static_cast<int>(*max);
    }
  }
  if (fields.has("dimensions")) readDimensions(fields, problems, current, input);
  if (fields.given("dimension_history_policy")) {
    auto policy = fields.text("dimension_history_policy").value_or("");
    if (policy != "keep" && policy != "remove") {
      problems.add("dimension_history_policy", "The dimension history policy must be keep or remove.");
    }
    // Without a policy in the form dropScores stays false, so scores are deleted only on an
    // explicit "remove".
    input.dropScores = policy == "remove";
  }
  // Nothing has been written up to here, so a form with any problem leaves the category as it was.
  PLOVRIN_CHECK(problems.status());
  return input;
}

// A scale that no longer holds the scores already given would leave ratings no one can edit.
Status checkScaleHoldsRatings(Call& call, const CategoryRow& category, const Scale& scale) {
  // Finds the lowest and highest score in one query, over both the overall scores and those per
  // dimension, leaving out deleted ratings and topics. Dimensions already taken off still count.
  // The category id is bound twice, once for each half of the union.
  auto row = call.db.one(
      "SELECT MIN(score) AS low, MAX(score) AS high FROM ("
      " SELECT r.score FROM ratings r JOIN topics t ON t.id = r.topic_id"
      "  WHERE t.category_id = ? AND r.deleted_at IS NULL AND t.deleted_at IS NULL"
      " UNION ALL SELECT s.score FROM rating_scores s JOIN ratings r ON r.id = s.rating_id"
      "  JOIN topics t ON t.id = r.topic_id WHERE t.category_id = ? AND r.deleted_at IS NULL"
      "  AND t.deleted_at IS NULL)",
      {category.id, category.id});
  if (!row) return row.error();
  // MIN and MAX over no rows give one row of nulls: without ratings, any scale will do.
  if (!*row || (*row)->isNull("low")) return ok();
  double low = (*row)->real("low"), high = (*row)->real("high");
  // Scores from 2 to 9 allow a change from 1-10 to 0-20 but not to 1-8, as 9 > 8. Either end is
  // reported under rating_scale.
  if (low < scale.min || high > scale.max) {
    return fieldError("rating_scale",
                      fmt::format("Ratings of {} go from {} to {}; the scale must still hold them.",
                                  category.name, scoreJson(low).dump(), scoreJson(high).dump()));
  }
  return ok();
}

// Brings the stored dimensions in line with the form's list: entries with an id are updated, the
// others inserted, and current ones missing from the list are marked as removed. Creating passes
// an empty `current`, so everything is inserted.
Status saveDimensions(Call& call, int64_t categoryId, const std::vector<DimensionRow>& current,
                      const std::vector<DimensionInput>& dimensions) {
  // The place in the form becomes the stored position. Each entry passes through just one of the
  // two statements below, so the count goes up by one per entry: a new dimension followed by a
  // kept one get 0 and 1.
  int position = 0;
  for (const auto& d : dimensions) {
    if (d.id) {
      PLOVRIN_CHECK(
          call.db.exec("UPDATE dimensions SET name = ?, description = ?, weight = ?, position = ? "
                       "WHERE id = ?",
                       {d.name, d.description, d.weight, position++, *d.id}));
      continue;
    }
    auto pid = newPublicId(call.db, "dimensions", d.name);
    if (!pid) return pid.error();
    PLOVRIN_CHECK(
        call.db.exec("INSERT INTO dimensions (pid, category_id, name, description, weight, position) VALUES "
                     "(?, ?, ?, ?, ?, ?)",
                     {*pid, categoryId, d.name, d.description, d.weight, position++}));
  }
  for (const auto& c : current) {
    // An entry without an id never equals c.id, so a new dimension with the same name does not
    // keep the old one.
    bool kept = std::any_of(dimensions.begin(), dimensions.end(),
                            [&](const DimensionInput& d) { return d.id == c.id; });
    if (kept) continue;
    // A dimension taken off keeps its past scores in the rating history unless asked otherwise.
    PLOVRIN_CHECK(call.db.exec("UPDATE dimensions SET removed_at = ? WHERE id = ?", {call.now, c.id}));
  }
  return ok();
}

// Reads the category back after a save, so the reply shows what is stored, in the same form as
// showCategory(). The pid is fetched first because visibleCategory() looks up by pid, not by row
// id.
Result<Reply> savedCategory(Call& call, int64_t id, const std::string& message, int status) {
  auto row = call.db.one("SELECT pid FROM categories WHERE id = ?", {id});
  if (!row) return row.error();
  auto category = visibleCategory(call, (*row)->text("pid"));
  if (!category) return category.error();
  auto detail = categoryDetailJson(call.db, *category);
  if (!detail) return detail.error();
  return jsonReply(Json{{"message", message}, {"data", std::move(*detail)}}, status);
}

// Common to own and space categories; no space means the caller's own library. The caller becomes
// the owner in both cases.
Result<Reply> createCategory(Call& call, std::optional<SpaceRow> space) {
  const Words& visibilities = space ? kSpaceVisibilities : kOwnVisibilities;
  auto input = readCategory(call, std::nullopt, visibilities, {});
  if (!input) return input.error();
  auto pid = newPublicId(call.db, "categories", input->name);
  if (!pid) return pid.error();
  auto id = call.db.insert(
      "INSERT INTO categories (pid, owner_id, space_id, name, description, icon, color, kind, scale_min, "
      "scale_max, visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {*pid, call.me().id, space ? std::optional<int64_t>(space->id) : std::nullopt, input->name,
       input->description, input->icon, input->color, input->kind, input->scale.min, input->scale.max,
       input->visibility, call.now, call.now});
  if (!id) return id.error();
  // Has to follow the insert, as the dimension rows need the new category's id.
  if (input->dimensions) PLOVRIN_CHECK(saveDimensions(call, *id, {}, *input->dimensions));
  return savedCategory(call, *id, "Category created.", 201);
}

Result<Reply> createOwnCategory(Call& call) { return createCategory(call, std::nullopt); }

Result<Reply> createSpaceCategory(Call& call) {
  auto space = visibleSpace(call, call.param("space"));
  if (!space) return space.error();
  return createCategory(call, *space);
}

// Checks that the caller may see and then manage the category, reads the form over its current
// values, and writes only once the form and the scale have passed.
Result<Reply> updateCategory(Call& call) {
  auto category = visibleCategory(call, call.param("category"));
  if (!category) return category.error();
  PLOVRIN_CHECK(mayManage(call, *category));
  auto current = dimensionsOf(call.db, category->id);
  if (!current) return current.error();
  auto input = readCategory(call, *category, visibilitiesFor(*category), *current);
  if (!input) return input.error();
  // An unchanged scale skips the query over the ratings.
  if (input->scale.min != category->scale.min || input->scale.max != category->scale.max) {
    PLOVRIN_CHECK(checkScaleHoldsRatings(call, *category, input->scale));
  }
  // Every editable column is written; those the form left out carry the old value from
  // readCategory().
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE categories SET name = ?, description = ?, icon = ?, color = ?, kind = ?, scale_min = ?, "
      "scale_max = ?, visibility = ?, updated_at = ? WHERE id = ?",
      {input->name, input->description, input->icon, input->color, input->kind, input->scale.min,
       input->scale.max, input->visibility, call.now, category->id}));
  if (input->dimensions) PLOVRIN_CHECK(saveDimensions(call, category->id, *current, *input->dimensions));
  // Must come after saveDimensions(), since the delete goes by removed_at: a dimension dropped in
  // this same form is marked only there, and its scores would otherwise stay.
  if (input->dropScores) {
    // Dropping covers every dimension off the scale, also those taken off by earlier edits.
    PLOVRIN_CHECK(
        call.db.exec("DELETE FROM rating_scores WHERE dimension_id IN "
                     "(SELECT id FROM dimensions WHERE category_id = ? AND removed_at IS NOT NULL)",
                     {category->id}));
  }
  return savedCategory(call, category->id, "Category saved.", 200);
}

Result<Reply> deleteCategory(Call& call) {
  auto category = visibleCategory(call, call.param("category"));
  if (!category) return category.error();
  PLOVRIN_CHECK(mayManage(call, *category));
  auto trashId = moveToTrash(call, TrashKind::category, category->id, category->name);
  if (!trashId) return trashId.error();
  return trashedReply(fmt::format("{} and its topics are in the trash.", category->name), *trashId);
}

// Names that differ only in case, blanks or punctuation count as the same.
std::string duplicateKey(const std::string& name) {
  std::string key;
  for (char c : folded(name)) {
    // isalnum() is undefined for negative values, which a plain char can hold for bytes from 0x80
    // up.
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to non-ASCII characters in UTF-8 and are kept, so names in other
    // scripts do not shrink to nothing. "Spider-Man 2" and "spider man 2" both give "spiderman2".
    if (byte >= 0x80 || std::isalnum(byte)) key += c;
  }
  return key;
}

// Groups the category's topics by duplicateKey() and returns the groups of two or more, with the
// number of live ratings for each topic.
Result<Reply> duplicates(Call& call) {
  auto category = visibleCategory(call, call.param("category"));
  if (!category) return category.error();
  auto topics = topicsIn(call, *category);
  if (!topics) return topics.error();
  // The map sorts by key, so this list remembers the order in which keys first appeared, and the
  // groups are returned in that order.
  std::vector<std::string> order;
  std::map<std::string, std::vector<TopicRow>> groups;
  for (const auto& topic : *topics) {
    std::string key = duplicateKey(topic.name);
    if (key.empty()) continue;
    // Must be tested before the next line, where groups[key] creates the entry.
    if (!groups.count(key)) order.push_back(key);
    groups[key].push_back(topic);
  }
  Json data = Json::array();
  for (const auto& key : order) {
    const auto& group = groups[key];
    if (group.size() < 2) continue;
    Json members = Json::array();
    for (size_t i = 0; i < group.size(); ++i) {
      auto count = call.db.one("SELECT COUNT(*) AS n FROM ratings WHERE topic_id = ? AND deleted_at IS NULL",
                               {group[i].id});
      if (!count) return count.error();
      // The first one entered is the one to keep; the later ones look like the duplicates.
      members.push_back(Json{{"id", group[i].pid},
                             {"name", group[i].name},
                             {"ratingsCount", (*count)->integer("n")},
                             {"likelyDuplicate", i > 0}});
    }
    data.push_back(Json{{"reason", "same name"}, {"topics", std::move(members)}});
  }
  return jsonReply(Json{{"data", std::move(data)}});
}

}  // namespace

// The routes ask only for a signed-in caller; whether that caller may see or manage the category
// or space is decided in the handlers.
void addCategoryRoutes(Router& router) {
  router.add("GET", "/v1/categories", Access::signedIn, ownCategories);
  router.add("POST", "/v1/categories", Access::signedIn, createOwnCategory);
  // This path also fits the {category} pattern and is registered ahead of it.
  router.add("GET", "/v1/categories/create", Access::signedIn, newCategoryForm);
  router.add("GET", "/v1/categories/{category}", Access::signedIn, showCategory);
  router.add("GET", "/v1/categories/{category}/edit", Access::signedIn, editCategoryForm);
  router.add("PUT", "/v1/categories/{category}", Access::signedIn, updateCategory);
  router.add("DELETE", "/v1/categories/{category}", Access::signedIn, deleteCategory);
  router.add("GET", "/v1/categories/{category}/duplicates", Access::signedIn, duplicates);
  router.add("GET", "/v1/spaces/{space}/categories", Access::signedIn, spaceCategories);
  router.add("POST", "/v1/spaces/{space}/categories", Access::signedIn, createSpaceCategory);
}

}  // namespace plovrin::sandbox
