#include "sandbox/library/topic_page.h"

#include "sandbox/library/topic_name_index.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Every sort orders by its value, then by the topic's id, both in the list's direction. A page
// is found in two steps: the ids of its topics, read in order from an index, then what the list
// shows of those topics alone.
//
// rating and rated: a topic's value is the reader's latest score as the reply gives it (a whole
// number when it is within a hair of one) or the day of that rating, both kept in latest_ratings
// and its indexes by user and category; a topic the reader has not rated has -1 or "", below
// every rated one. So the list is the rated topics in the index's order and the unrated ones by
// id, one part after the other: descending, the rated ones first.

// ?1 the reader, ?2 the category.
constexpr const char* kRatedTopics =
    "FROM latest_ratings lr JOIN topics t ON t.id = lr.topic_id "
    "WHERE lr.user_id = ?1 AND lr.category_id = ?2 AND t.deleted_at IS NULL ";
constexpr const char* kUnratedTopics =
    "FROM topics t WHERE t.category_id = ?2 AND t.deleted_at IS NULL AND NOT EXISTS "
    "(SELECT 1 FROM latest_ratings lr WHERE lr.user_id = ?1 AND lr.topic_id = t.id) ";

std::string directionOf(const Order& order) { return order.descending ? " DESC" : " ASC"; }

// ?1 the reader, ?2 the category, ?3 the limit, ?4 the offset.
Result<std::vector<int64_t>> idsOf(const Call& call, const std::string& sql, const CategoryRow& category,
                                   int64_t limit, int64_t offset) {
  std::vector<int64_t> ids;
  if (limit <= 0) return ids;
  PLOVRIN_TRY(auto rows, call.db.query(sql, {call.me().id, category.id, limit, offset}));
  ids.reserve(rows.size());
  for (const auto& row : rows) ids.push_back(row.integer("id"));
  return ids;
}

// How many of the category's topics the reader has not rated: its topics less the rated ones,
// counted in latest_ratings' index (less those of topics in the trash) without reading a topic.
Result<int64_t> unratedCount(const Call& call, const CategoryRow& category) {
  PLOVRIN_TRY(
      auto row,
      call.db.one("SELECT (SELECT COUNT(*) FROM latest_ratings WHERE user_id = ?1 AND category_id = ?2) "
                  "- (SELECT COUNT(*) FROM topics t JOIN latest_ratings lr ON lr.user_id = ?1 AND "
                  "lr.topic_id = t.id WHERE t.category_id = ?2 AND t.deleted_at IS NOT NULL) AS rated",
                  {call.me().id, category.id}));
  return category.topicsCount - (row ? row->integer("rated") : 0);
}

// The ids of a page sorted by rating or rated day, without a search.
Result<std::vector<int64_t>> ratedPageIds(const Call& call, const CategoryRow& category, const Order& order,
                                          const PageRequest& page) {
  std::string direction = directionOf(order);
  std::string column = order.sort == "rating" ? "lr.shown_score" : "lr.rated_on";
  std::string rated = "SELECT lr.topic_id AS id " + std::string(kRatedTopics) + "ORDER BY " + column +
                      direction + ", lr.topic_id" + direction + " LIMIT ?3 OFFSET ?4";
  std::string unrated =
      "SELECT t.id " + std::string(kUnratedTopics) + "ORDER BY t.id" + direction + " LIMIT ?3 OFFSET ?4";
  int64_t size = page.perPage;
  int64_t offset = int64_t{page.page - 1} * page.perPage;
  if (order.descending) {
    PLOVRIN_TRY(auto ids, idsOf(call, rated, category, size, offset));
    if (static_cast<int64_t>(ids.size()) == size) return ids;
    PLOVRIN_TRY(auto unratedTopics, unratedCount(call, category));
    if (unratedTopics <= 0) return ids;
    int64_t ratedTopics = category.topicsCount - unratedTopics;
    int64_t from = std::max<int64_t>(0, offset - ratedTopics);
    PLOVRIN_TRY(auto more, idsOf(call, unrated, category, size - static_cast<int64_t>(ids.size()), from));
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
  }
  PLOVRIN_TRY(auto unratedTopics, unratedCount(call, category));
  std::vector<int64_t> ids;
  if (offset < unratedTopics) {
    PLOVRIN_TRY(auto first, idsOf(call, unrated, category, size, offset));
    ids = std::move(first);
  }
  int64_t from = std::max<int64_t>(0, offset - unratedTopics);
  PLOVRIN_TRY(auto more, idsOf(call, rated, category, size - static_cast<int64_t>(ids.size()), from));
  ids.insert(ids.end(), more.begin(), more.end());
  return ids;
}

// The value a sort orders by, for the query of a search (n the topic's names, lr the reader's
// latest rating).
std::string searchSortValue(const std::string& sort) {
  if (sort == "name") return "n.sort_name";
  if (sort == "rating") return "COALESCE(lr.shown_score, -1)";
  if (sort == "rated") return "COALESCE(lr.rated_on, '')";
  return "n.created_at";
}

// ?1 the reader, ?2 the category, ?5 the folded search, ?6 its full-text query (when it has one).
// The topics are found in the full-text index, or for a short search among the category's names,
// and judged by what the name index holds of them (topic_name_index.h) without reading them.
// CROSS JOIN keeps SQLite from reading every name of the category first.
std::string searchMatches(const std::string& search) {
  std::string judged =
      "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = n.topic_id "
      "WHERE n.category_id = ?2 AND n.live AND instr(n.search_name, ?5) > 0 ";
  if (!topicTextQuery(folded(search)).empty()) {
    return "FROM topic_text CROSS JOIN topic_names n ON n.topic_id = topic_text.rowid " + judged +
           "AND topic_text MATCH ?6 ";
  }
  return "FROM topic_names n " + judged;
}

// ?3 and ?4 are left for the limit and offset of a page.
std::vector<Param> searchParams(const Call& call, const CategoryRow& category, const std::string& search) {
  std::string part = folded(search);
  std::vector<Param> params{call.me().id, category.id, nullptr, nullptr, part};
  if (std::string query = topicTextQuery(part); !query.empty()) params.emplace_back(query);
  return params;
}

// A scan of the category in a sort's order reads about this many rows before it gives up its
// place to sorting every topic found.
constexpr int64_t kLongestScan = 20000;

// A page of a search, and how many topics it found in all. The topics found are counted in the
// full-text index. The page is read in one of two ways: when the search finds many, the category
// is read in the sort's order (an index of the recent or name order) until the page is full, as
// it soon is; else, and for the other sorts, the topics found are sorted.
Result<std::pair<std::vector<int64_t>, size_t>> searchPage(const Call& call, const CategoryRow& category,
                                                           const Order& order, const std::string& search,
                                                           const PageRequest& page) {
  PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
  std::string direction = directionOf(order);
  int64_t size = page.perPage;
  int64_t offset = int64_t{page.page - 1} * page.perPage;
  PLOVRIN_TRY(auto counted, call.db.one("SELECT COUNT(*) AS n " + searchMatches(search),
                                        searchParams(call, category, search)));
  int64_t found = counted ? counted->integer("n") : 0;
  std::vector<int64_t> ids;
  if (found <= offset) return std::pair(std::move(ids), static_cast<size_t>(found));
  std::string sql;
  bool ordered = order.sort == "recent" || order.sort == "name";
  if (ordered && (offset + size) * category.topicsCount / found <= kLongestScan) {
    sql = order.sort == "recent"
              ? "SELECT t.id FROM topics t CROSS JOIN topic_names n ON n.topic_id = t.id WHERE t.category_id "
                "= ?2 "
                "AND t.deleted_at IS NULL AND instr(n.search_name, ?5) > 0 ORDER BY t.created_at" +
                    direction + ", t.id" + direction + " LIMIT ?3 OFFSET ?4"
              : "SELECT n.topic_id AS id FROM topic_names n WHERE n.category_id = ?2 AND n.live AND "
                "instr(n.search_name, ?5) > 0 ORDER BY n.sort_name" +
                    direction + ", n.topic_id" + direction + " LIMIT ?3 OFFSET ?4";
  } else {
    sql = "SELECT n.topic_id AS id, " + searchSortValue(order.sort) + " AS sort_value " +
          searchMatches(search) + "ORDER BY sort_value" + direction + ", n.topic_id" + direction +
          " LIMIT ?3 OFFSET ?4";
  }
  std::vector<Param> params = searchParams(call, category, search);
  params[2] = size;
  params[3] = offset;
  if (params.size() > 5 && sql.find("?6") == std::string::npos) params.pop_back();
  PLOVRIN_TRY(auto rows, call.db.query(sql, params));
  for (const auto& row : rows) ids.push_back(row.integer("id"));
  return std::pair(std::move(ids), static_cast<size_t>(found));
}

// The ids of a page without a search.
Result<std::vector<int64_t>> pageIds(const Call& call, const CategoryRow& category, const Order& order,
                                     const PageRequest& page) {
  std::string direction = directionOf(order);
  int64_t size = page.perPage;
  int64_t offset = int64_t{page.page - 1} * page.perPage;
  if (order.sort == "rating" || order.sort == "rated") return ratedPageIds(call, category, order, page);
  if (order.sort == "name") {
    PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
    return idsOf(call,
                 "SELECT n.topic_id AS id FROM topic_names n JOIN topics t ON t.id = n.topic_id "
                 "WHERE n.category_id = ?2 AND t.deleted_at IS NULL ORDER BY n.sort_name" +
                     direction + ", n.topic_id" + direction + " LIMIT ?3 OFFSET ?4",
                 category, size, offset);
  }
  return idsOf(call,
               "SELECT t.id FROM topics t WHERE t.category_id = ?2 AND t.deleted_at IS NULL "
               "ORDER BY t.created_at" +
                   direction + ", t.id" + direction + " LIMIT ?3 OFFSET ?4",
               category, size, offset);
}

}  // namespace

const std::vector<SortKey> kTopicSorts = {
    {"recent", true}, {"name", false}, {"rating", true}, {"rated", true}};

Result<TopicListing> topicListing(const Call& call, const CategoryRow& category, const Order& order,
                                  const std::string& search, const PageRequest& page) {
  TopicListing listing;
  std::vector<int64_t> ids;
  if (search.empty()) {
    PLOVRIN_TRY(auto found, pageIds(call, category, order, page));
    ids = std::move(found);
    listing.total = static_cast<size_t>(category.topicsCount);
  } else {
    PLOVRIN_TRY(auto found, searchPage(call, category, order, search, page));
    ids = std::move(found.first);
    listing.total = found.second;
  }
  if (ids.empty()) return listing;
  JSON list = ids;
  // The page's own topics, with the reader's latest score and status, in the page's order.
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT t.pid, t.name, tr.status, lr.score FROM json_each(?2) p "
                            "JOIN topics t ON t.id = p.value "
                            "LEFT JOIN tracking tr ON tr.user_id = ?1 AND tr.topic_id = t.id "
                            "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = t.id "
                            "ORDER BY p.key",
                            {call.me().id, list.dump()}));
  listing.topics.reserve(rows.size());
  for (const auto& row : rows) {
    listing.topics.push_back(
        ListedTopic{row.text("pid"), row.text("name"), row.optReal("score"), row.text("status")});
  }
  return listing;
}

}  // namespace plovrin::sandbox
