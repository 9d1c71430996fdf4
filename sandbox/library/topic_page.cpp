#include "sandbox/library/topic_page.h"

#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The day of the reader's latest rating, "" when there is none.
constexpr const char* kRatedOn =
    "COALESCE((SELECT MAX(COALESCE(r.experienced_at, date(r.created_at, 'unixepoch'))) FROM ratings r "
    "WHERE r.topic_id = t.id AND r.user_id = ?1 AND r.deleted_at IS NULL), '')";

// The score as the reply gives it (a whole number when it is within a hair of one), -1 for none:
// the list is sorted by what it shows.
std::string shownScoreOrNone() {
  return "COALESCE((SELECT CASE WHEN abs(s - round(s)) < 1e-9 THEN round(s) ELSE s END FROM (SELECT " +
         latestScoreSql("t.id") + " AS s)), -1)";
}

std::string sortExpression(const std::string& sort) {
  if (sort == "name") return "sort_key(t.name)";
  if (sort == "rating") return shownScoreOrNone();
  if (sort == "rated") return kRatedOn;
  return "t.created_at";
}

// ?1 the reader, ?2 the category, ?3 the folded search when there is one.
std::string topicsMatching(const std::string& search) {
  std::string where = "FROM topics t WHERE t.category_id = ?2 AND t.deleted_at IS NULL ";
  if (!search.empty()) where += "AND instr(folded(t.name), ?3) > 0 ";
  return where;
}

std::vector<Param> topicParams(const Call& call, const CategoryRow& category, const std::string& search) {
  std::vector<Param> params{call.me().id, category.id};
  if (!search.empty()) params.emplace_back(folded(search));
  return params;
}

}  // namespace

const std::vector<SortKey> kTopicSorts = {
    {"recent", true}, {"name", false}, {"rating", true}, {"rated", true}};

Result<std::vector<ListedTopic>> topicPage(const Call& call, const CategoryRow& category, const Order& order,
                                           const std::string& search, const PageRequest& page) {
  std::string direction = order.descending ? " DESC" : " ASC";
  // The page is picked first, by its sort key alone; only its own topics get their scores and
  // statuses.
  std::string sql = "SELECT p.pid, p.name, tr.status, " + latestScoreSql("p.id") +
                    " AS score FROM (SELECT t.id, t.pid, t.name, " + sortExpression(order.sort) +
                    " AS sort_value " + topicsMatching(search) + "ORDER BY sort_value" + direction +
                    ", t.id" + direction +
                    " LIMIT ?4 OFFSET ?5) p LEFT JOIN tracking tr ON tr.user_id = ?1 AND tr.topic_id = p.id "
                    "ORDER BY p.sort_value" +
                    direction + ", p.id" + direction;
  std::vector<Param> params = topicParams(call, category, search);
  if (search.empty()) params.emplace_back(nullptr);  // ?3 is not used
  params.emplace_back(page.perPage);
  params.emplace_back(int64_t{page.page - 1} * page.perPage);
  PLOVRIN_TRY(auto rows, call.db.query(sql, params));
  std::vector<ListedTopic> topics;
  topics.reserve(rows.size());
  for (const auto& row : rows) {
    topics.push_back(
        ListedTopic{row.text("pid"), row.text("name"), row.optReal("score"), row.text("status")});
  }
  return topics;
}

Result<size_t> topicCount(const Call& call, const CategoryRow& category, const std::string& search) {
  if (search.empty()) return static_cast<size_t>(category.topicsCount);
  PLOVRIN_TRY(auto row, call.db.one("SELECT COUNT(*) AS n " + topicsMatching(search),
                                    topicParams(call, category, search)));
  return static_cast<size_t>(row ? row->integer("n") : 0);
}

}  // namespace plovrin::sandbox
