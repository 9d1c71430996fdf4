// Search over everything the caller can reach: the topics and categories of their own library
// and of their spaces, their collections and their spaces' collections, their spaces, and
// people. The kinds of things name their members as the service always has: a collection's
// name is its "title", and a person's kind is in "type" rather than "itemType".
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "sandbox/collections/collection_access.h"
#include "sandbox/library/topic_name_index.h"
#include "sandbox/routes.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

const Words kSearchTypes = {"topic", "category", "collection", "space", "person"};
constexpr size_t kMostHitsOfAType = 20;
constexpr size_t kLongestSearch = 200;

struct SearchHit {
  int closeness;  // 0 the name itself, 1 the start of the name, 2 elsewhere in the name, 3 the text
  int typeOrder;
  std::string sortName;
  JSON json;
};

class HitCollector {
 public:
  explicit HitCollector(std::string query) : query_(std::move(query)), wanted_(folded(query_)) {}

  // Whether the thing is found by its name or its description, and how closely.
  std::optional<int> closeness(const std::string& name, const std::optional<std::string>& description) const {
    std::string key = folded(name);
    if (key == wanted_) return 0;
    if (key.rfind(wanted_, 0) == 0) return 1;
    if (key.find(wanted_) != std::string::npos) return 2;
    if (description && containsIgnoringCase(*description, query_)) return 3;
    return std::nullopt;
  }

  // The query as names are compared with it: folded.
  const std::string& wanted() const { return wanted_; }

  void add(int closeness, std::string_view type, const std::string& name, JSON json) {
    int order =
        static_cast<int>(std::find(kSearchTypes.begin(), kSearchTypes.end(), type) - kSearchTypes.begin());
    hits_.push_back(SearchHit{closeness, order, sortKey(name), std::move(json)});
  }

  // The best of each type, then all of them by how closely they match.
  JSON json() && {
    std::stable_sort(hits_.begin(), hits_.end(), [](const SearchHit& a, const SearchHit& b) {
      return std::tie(a.typeOrder, a.closeness, a.sortName) < std::tie(b.typeOrder, b.closeness, b.sortName);
    });
    std::vector<SearchHit> kept;
    std::vector<size_t> ofType(kSearchTypes.size(), 0);
    for (auto& hit : hits_) {
      if (ofType[static_cast<size_t>(hit.typeOrder)]++ < kMostHitsOfAType) kept.push_back(std::move(hit));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const SearchHit& a, const SearchHit& b) {
      return std::tie(a.closeness, a.typeOrder, a.sortName) < std::tie(b.closeness, b.typeOrder, b.sortName);
    });
    JSON list = JSON::array();
    for (auto& hit : kept) list.push_back(std::move(hit.json));
    return list;
  }

 private:
  std::string query_;
  std::string wanted_;
  std::vector<SearchHit> hits_;
};

void putSearchText(JSON& json, const char* key, const std::optional<std::string>& text) {
  if (text && !text->empty()) json[key] = *text;
}

std::string searchPlaceOf(const CategoryRow& category) {
  if (!category.spaceID) return category.name;
  return fmt::format("{} ({})", category.name, category.spaceName);
}

// A scan of the names in their order reads about this many before it gives up its place to
// sorting every topic found.
constexpr int64_t kLongestNameScan = 20000;

// The topics of the categories (by id) whose names or descriptions hold the query, at most as many
// as the list keeps, best first: the closeness, then the name, then the order in which the
// categories and their topics come (by id). Read in SQL from the connection's name index
// (topic_name_index.h), one closeness after the other, each in the order of names: those named so
// or beginning so from an index of folded names; those holding the query further on from the
// names in their order when the full-text index finds many (the first come soon), else from the
// full-text index, sorted; those whose description alone holds it from the full-text index.
Status searchTopics(const Call& call, HitCollector& hits, const std::vector<CategoryRow>& visible) {
  if (visible.empty()) return ok();
  PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
  std::map<int64_t, const CategoryRow*> byID;
  std::string ids;
  int64_t topics = 0;
  for (const auto& category : visible) {
    byID[category.id] = &category;
    ids += (ids.empty() ? "" : ",") + std::to_string(category.id);
    topics += category.topicsCount;
  }
  const std::string& wanted = hits.wanted();
  std::string textQuery = topicTextQuery(wanted);
  // ?1 the folded query, ?2 how many more are wanted, ?3 the full-text query. (The unary + keeps
  // SQLite from reading the names by category, out of their order.)
  std::string seen = "AND n.live AND +n.category_id IN (" + ids + ") ";
  std::string order = "ORDER BY n.sort_name, n.category_id, n.topic_id LIMIT ?2";
  std::vector<std::pair<int64_t, int>> found;  // topic id, closeness
  auto take = [&](const std::string& sql) -> Status {
    int64_t wantedMore = static_cast<int64_t>(kMostHitsOfAType) - static_cast<int64_t>(found.size());
    if (wantedMore <= 0) return ok();
    std::vector<Param> params{wanted, wantedMore};
    if (sql.find("?3") != std::string::npos) params.emplace_back(textQuery);
    PLOVRIN_TRY(auto rows, call.db.query(sql, params));
    for (const auto& row : rows) {
      found.emplace_back(row.integer("id"), static_cast<int>(row.integer("closeness")));
    }
    return ok();
  };
  // The name itself, or its start: the folded names from the query on to the query followed by a
  // byte that no UTF-8 text holds.
  PLOVRIN_CHECK(
      take("SELECT n.topic_id AS id, CASE WHEN n.search_name = ?1 THEN 0 ELSE 1 END AS closeness "
           "FROM topic_names n WHERE n.search_name >= ?1 AND n.search_name < ?1 || CAST(x'FF' AS TEXT) "
           "AND instr(n.search_name, ?1) = 1 " +
           seen + "ORDER BY closeness, n.sort_name, n.category_id, n.topic_id LIMIT ?2"));
  bool scan = textQuery.empty();
  bool further = found.size() < kMostHitsOfAType;
  if (!scan && further) {
    // What the full-text index finds beyond the names that begin with the query (all of them found
    // by now): at most as many as the closenesses to come hold. None: nothing more to read.
    PLOVRIN_TRY(auto counted,
                call.db.one("SELECT COUNT(*) AS n FROM topic_text WHERE topic_text MATCH ?", {textQuery}));
    int64_t more = (counted ? counted->integer("n") : 0) - static_cast<int64_t>(found.size());
    further = more > 0;
    scan = further && static_cast<int64_t>(kMostHitsOfAType) * topics / more <= kLongestNameScan;
  }
  if (further) {
    // Elsewhere in the name.
    PLOVRIN_CHECK(take(
        scan ? "SELECT n.topic_id AS id, 2 AS closeness FROM topic_names n "
               "INDEXED BY topic_names_in_order WHERE instr(n.search_name, ?1) > 1 " +
                   seen + order
             : "SELECT n.topic_id AS id, 2 AS closeness FROM topic_text CROSS JOIN topic_names n ON "
               "n.topic_id = topic_text.rowid WHERE topic_text MATCH ?3 AND instr(n.search_name, ?1) > 1 " +
                   seen + order));
    // The description alone.
    PLOVRIN_CHECK(
        take(textQuery.empty()
                 ? "SELECT n.topic_id AS id, 3 AS closeness FROM topic_names n CROSS JOIN topic_text ON "
                   "topic_text.rowid = n.topic_id WHERE instr(n.search_name, ?1) = 0 AND "
                   "instr(topic_text.description, ?1) > 0 " +
                       seen + order
                 : "SELECT n.topic_id AS id, 3 AS closeness FROM topic_text CROSS JOIN topic_names n ON "
                   "n.topic_id = topic_text.rowid WHERE topic_text MATCH ?3 AND instr(n.search_name, ?1) = 0 "
                   "AND instr(topic_text.description, ?1) > 0 " +
                       seen + order));
  }
  if (found.empty()) return ok();
  JSON list = JSON::array();
  for (const auto& [id, closeness] : found) list.push_back(id);
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT t.pid, t.name, t.description, t.category_id, lr.score "
                            "FROM json_each(?2) p JOIN topics t ON t.id = p.value "
                            "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = t.id "
                            "ORDER BY p.key",
                            {call.me().id, list.dump()}));
  for (size_t i = 0; i < rows.size() && i < found.size(); ++i) {
    const Row& row = rows[i];
    const CategoryRow& category = *byID.at(row.integer("category_id"));
    std::string name = row.text("name");
    JSON json{{"itemType", "topic"}, {"id", row.text("pid")}, {"categoryId", category.pid}, {"name", name}};
    putSearchText(json, "description", row.optText("description"));
    json["contextName"] = searchPlaceOf(category);
    json["scaleMax"] = category.scale.max;
    if (auto score = row.optReal("score")) json["latestRating"] = JSON{{"score", scoreJSON(*score)}};
    hits.add(found[i].second, "topic", name, std::move(json));
  }
  return ok();
}

Status searchLibrary(const Call& call, HitCollector& hits, bool topics, bool categories) {
  PLOVRIN_TRY(auto visible, allVisibleCategories(call));
  if (categories) {
    for (const auto& category : visible) {
      if (auto closeness = hits.closeness(category.name, category.description)) {
        JSON json{{"itemType", "category"}, {"id", category.pid}, {"name", category.name}};
        putSearchText(json, "description", category.description);
        if (category.spaceID) json["contextName"] = category.spaceName;
        json["scaleMax"] = category.scale.max;
        hits.add(*closeness, "category", category.name, std::move(json));
      }
    }
  }
  if (topics) PLOVRIN_CHECK(searchTopics(call, hits, visible));
  return ok();
}

Status searchCollections(const Call& call, HitCollector& hits, const std::vector<SpaceRow>& spaces) {
  auto addAll = [&](const std::vector<CollectionRow>& collections, const std::string& place) {
    for (const auto& collection : collections) {
      auto closeness = hits.closeness(collection.name, collection.description);
      if (!closeness) continue;
      JSON json{{"itemType", "collection"}, {"id", collection.pid}, {"title", collection.name}};
      putSearchText(json, "description", collection.description);
      if (!place.empty()) json["contextName"] = place;
      hits.add(*closeness, "collection", collection.name, std::move(json));
    }
  };
  PLOVRIN_TRY(auto own, collectionsIn(call, std::nullopt));
  addAll(own, "");
  for (const auto& space : spaces) {
    PLOVRIN_TRY(auto shared, collectionsIn(call, space.id));
    addAll(shared, space.name);
  }
  return ok();
}

void searchSpaces(HitCollector& hits, const std::vector<SpaceRow>& spaces) {
  for (const auto& space : spaces) {
    auto closeness = hits.closeness(space.name, space.description);
    if (!closeness) continue;
    JSON json{{"itemType", "space"}, {"id", space.pid}, {"name", space.name}};
    putSearchText(json, "description", space.description);
    hits.add(*closeness, "space", space.name, std::move(json));
  }
}

// Anyone with an account can be found, by name or username, as finding friends does.
Status searchPeople(const Call& call, HitCollector& hits) {
  PLOVRIN_TRY(auto people, call.db.query("SELECT username, name, bio FROM users WHERE id != ? ORDER BY id",
                                         {call.me().id}));
  for (const auto& person : people) {
    std::string username = person.text("username");
    auto byName = hits.closeness(person.text("name"), std::nullopt);
    auto byUsername = hits.closeness(username, std::nullopt);
    if (!byName && !byUsername) continue;
    int closeness = std::min(byName.value_or(3), byUsername.value_or(3));
    JSON json{{"type", "person"}, {"id", username}, {"name", person.text("name")}};
    putSearchText(json, "description", person.optText("bio"));
    json["contextName"] = "@" + username;
    hits.add(closeness, "person", person.text("name"), std::move(json));
  }
  return ok();
}

Result<Reply> searchEverything(Call& call) {
  std::string query = trimmed(call.queryValue("search").value_or(""));
  std::string type = call.queryValue("type").value_or("");
  Problems problems;
  if (query.empty()) problems.add("search", "Type something to search for.");
  if (query.size() > kLongestSearch) {
    problems.add("search", fmt::format("The search may be at most {} characters.", kLongestSearch));
  }
  if (!type.empty() && !isOneOf(type, kSearchTypes)) {
    problems.add("type", fmt::format("The type must be {}.", listed(kSearchTypes)));
  }
  PLOVRIN_CHECK(problems.status());
  auto wants = [&](std::string_view kind) { return type.empty() || type == kind; };
  HitCollector hits(query);
  if (wants("topic") || wants("category")) {
    PLOVRIN_CHECK(searchLibrary(call, hits, wants("topic"), wants("category")));
  }
  PLOVRIN_TRY(auto spaces, spacesOf(call));
  if (wants("collection")) PLOVRIN_CHECK(searchCollections(call, hits, spaces));
  if (wants("space")) searchSpaces(hits, spaces);
  if (wants("person")) PLOVRIN_CHECK(searchPeople(call, hits));
  return jsonReply(JSON{{"data", std::move(hits).json()}});
}

}  // namespace

void addSearchRoutes(Router& router) { router.add("GET", "/v1/search", Access::signedIn, searchEverything); }

}  // namespace plovrin::sandbox
