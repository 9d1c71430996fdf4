/*
 * Reads spaces, categories and topics out of the database and decides what the caller may see or
 * change. Category reads go through one helper, which puts the visibility rule in front of the
 * filter asked for, and space reads start from the caller's memberships. The topic functions do
 * not look at the caller at all: they go by the category handed to them, so it must come from
 * visibleCategory or a list made here. Rows in the trash are left out by the SQL, not by the
 * callers.
 */
#include "sandbox/library/access.h"

#include <fmt/format.h>

#include "sandbox/library/topic_name_index.h"

namespace plovrin::sandbox {

namespace {

// A category's topics not in the trash are counted by triggers (store/derived_schema.h).
constexpr const char* kCategorySelect =
    "SELECT c.*, s.pid AS space_pid, s.name AS space_name, "
    "COALESCE((SELECT z.topics FROM category_sizes z WHERE z.category_id = c.id), 0) AS topics_count "
    "FROM categories c LEFT JOIN spaces s ON s.id = c.space_id "
    "WHERE c.deleted_at IS NULL ";

// The categories a user may see: their own library's, and those of the spaces they belong to.
constexpr const char* kVisibleToUser =
    "AND ((c.space_id IS NULL AND c.owner_id = ?) OR (s.deleted_at IS NULL AND c.space_id IN "
    "(SELECT space_id FROM space_members WHERE user_id = ?))) ";

// Needs a row of kCategorySelect, since topics_count, space_pid and space_name are not columns of
// categories. Whether a category belongs to a space is told by spaceID, which stays empty for one
// in a library.
CategoryRow categoryOf(const Row& row) {
  CategoryRow c;
  c.id = row.integer("id");
  c.pid = row.text("pid");
  c.ownerID = row.integer("owner_id");
  c.spaceID = row.optInteger("space_id");
  c.spacePid = row.text("space_pid");
  c.spaceName = row.text("space_name");
  c.name = row.text("name");
  c.description = row.optText("description");
  c.icon = row.text("icon");
  c.color = row.optText("color");
  c.kind = row.optText("kind");
  c.scale = Scale{static_cast<int>(row.integer("scale_min")), static_cast<int>(row.integer("scale_max"))};
  c.visibility = row.text("visibility");
  c.topicsCount = row.integer("topics_count");
  c.createdAt = row.integer("created_at");
  c.updatedAt = row.integer("updated_at");
  return c;
}

// Filled by position, so the order must follow the fields of TopicRow; two neighbours of the same
// type, such as category_id and owner_id, could be swapped without the compiler noticing.
TopicRow topicOf(const Row& row) {
  return TopicRow{row.integer("id"),       row.text("pid"),           row.integer("category_id"),
                  row.integer("owner_id"), row.text("name"),          row.optText("description"),
                  row.text("visibility"),  row.integer("created_at"), row.integer("updated_at")};
}

// Filled by position too; role comes from the joined membership, so the row must be one of
// kSpaceSelect.
SpaceRow spaceOf(const Row& row) {
  return SpaceRow{row.integer("id"),          row.text("pid"),        row.text("name"),
                  row.optText("description"), row.text("visibility"), row.text("role")};
}

// `where` is put after a finished condition and so must begin with AND or ORDER BY. Having made a
// category in a space is not enough to see it: the owner branch holds for categories outside
// spaces, the other asks for membership.
Result<std::vector<CategoryRow>> categories(const Call& call, const std::string& where,
                                            std::vector<Param> params) {
  // The two placeholders of kVisibleToUser stand before those of `where`, so the caller's id goes
  // in twice ahead of `params`: a search by pid binds me, me, pid.
  std::vector<Param> all{call.me().id, call.me().id};
  all.insert(all.end(), params.begin(), params.end());
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kCategorySelect) + kVisibleToUser + where, all));
  std::vector<CategoryRow> found;
  for (const auto& row : rows) found.push_back(categoryOf(row));
  return found;
}

// The join both drops the spaces the caller is not in and brings their role. Its placeholder comes
// first, so the caller's id is bound before a pid.
constexpr const char* kSpaceSelect =
    "SELECT s.*, m.role AS role FROM spaces s JOIN space_members m ON m.space_id = s.id AND m.user_id = ? "
    "WHERE s.deleted_at IS NULL ";

}  // namespace

// Reads the membership alone and does not ask whether the space is in the trash.
Result<std::optional<std::string>> roleInSpace(Database& db, int64_t spaceID, int64_t userID) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT role FROM space_members WHERE space_id = ? AND user_id = ?", {spaceID, userID}));
  // The empty optional is a successful result, which keeps "not a member" apart from a query that
  // failed.
  if (!row) return std::optional<std::string>();
  return std::optional<std::string>(row->text("role"));
}

Result<SpaceRow> visibleSpace(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto row, call.db.one(std::string(kSpaceSelect) + "AND s.pid = ?", {call.me().id, pid}));
  if (!row) return notFound(fmt::format("There is no space {} that you belong to.", pid));
  return spaceOf(*row);
}

Result<std::vector<SpaceRow>> spacesOf(const Call& call) {
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kSpaceSelect) + "ORDER BY s.id", {call.me().id}));
  std::vector<SpaceRow> spaces;
  for (const auto& row : rows) spaces.push_back(spaceOf(row));
  return spaces;
}

Result<CategoryRow> visibleCategory(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto found, categories(call, "AND c.pid = ?", {pid}));
  if (found.empty()) return notFound(fmt::format("There is no category {} that you can see.", pid));
  return found.front();
}

// An empty spaceID means the caller's own library, not all categories. For a space the caller is
// not in, the list is empty and not an error.
Result<std::vector<CategoryRow>> categoriesIn(const Call& call, std::optional<int64_t> spaceID) {
  if (spaceID) return categories(call, "AND c.space_id = ? ORDER BY c.id", {*spaceID});
  return categories(call, "AND c.space_id IS NULL ORDER BY c.id", {});
}

Result<std::vector<CategoryRow>> allVisibleCategories(const Call& call) {
  return categories(call, "ORDER BY c.id", {});
}

// The maker passes without a query, whatever their role in the space.
Status mayManage(const Call& call, const CategoryRow& category) {
  if (category.ownerID == call.me().id) return ok();
  if (category.spaceID) {
    PLOVRIN_TRY(auto role, roleInSpace(call.db, *category.spaceID, call.me().id));
    if (role && *role == "admin") return ok();
  }
  return forbidden(
      fmt::format("Only the one who made {} or an admin of its space can change it.", category.name));
}

const Words& visibilitiesFor(const CategoryRow& category) {
  return category.spaceID ? kSpaceVisibilities : kOwnVisibilities;
}

// A topic's pid counts within the given category only: one that belongs to another category is a
// 404 here.
Result<TopicRow> visibleTopic(const Call& call, const CategoryRow& category, const std::string& pid) {
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT * FROM topics WHERE category_id = ? AND pid = ? AND deleted_at IS NULL",
                          {category.id, pid}));
  if (!row) return notFound(fmt::format("There is no topic {} in {}.", pid, category.name));
  return topicOf(*row);
}

// In order of id, which the search for duplicates uses to tell the first topic entered from later
// ones.
Result<std::vector<TopicRow>> topicsIn(const Call& call, const CategoryRow& category) {
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT * FROM topics WHERE category_id = ? AND deleted_at IS NULL ORDER BY id",
                            {category.id}));
  std::vector<TopicRow> topics;
  for (const auto& row : rows) topics.push_back(topicOf(row));
  return topics;
}

Result<std::vector<TopicRow>> topicsWithFoldedName(Database& db, int64_t categoryID,
                                                   const std::vector<std::string>& foldedNames) {
  // Without names there would be nothing to put into the first placeholder of the IN list below.
  if (foldedNames.empty()) return std::vector<TopicRow>();
  // Has to come before the query, which reads topic_names.
  PLOVRIN_CHECK(ensureTopicNameIndex(db));
  std::string sql =
      "SELECT t.* FROM topic_names n JOIN topics t ON t.id = n.topic_id WHERE n.category_id = ? AND "
      "t.deleted_at IS NULL AND n.name IN (?";
  std::vector<Param> params{categoryID, foldedNames.front()};
  // The SQL already holds one placeholder; three names give IN (?, ?, ?) with the category id and
  // the three names bound in that order.
  for (size_t i = 1; i < foldedNames.size(); ++i) {
    sql += ", ?";
    params.emplace_back(foldedNames[i]);
  }
  PLOVRIN_TRY(auto rows, db.query(sql + ") ORDER BY t.id", params));
  std::vector<TopicRow> topics;
  for (const auto& row : rows) topics.push_back(topicOf(row));
  return topics;
}

}  // namespace plovrin::sandbox
