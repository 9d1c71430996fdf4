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
  Json json;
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

  void add(int closeness, std::string_view type, const std::string& name, Json json) {
    int order =
        static_cast<int>(std::find(kSearchTypes.begin(), kSearchTypes.end(), type) - kSearchTypes.begin());
    hits_.push_back(SearchHit{closeness, order, sortKey(name), std::move(json)});
  }

  // The best of each type, then all of them by how closely they match.
  Json json() && {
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
    Json list = Json::array();
    for (auto& hit : kept) list.push_back(std::move(hit.json));
    return list;
  }

 private:
  std::string query_;
  std::string wanted_;
  std::vector<SearchHit> hits_;
};

void putSearchText(Json& json, const char* key, const std::optional<std::string>& text) {
  if (text && !text->empty()) json[key] = *text;
}

std::string searchPlaceOf(const CategoryRow& category) {
  if (!category.spaceId) return category.name;
  return fmt::format("{} ({})", category.name, category.spaceName);
}

// The topics of the categories (by id) whose names or descriptions hold the query, at most as many
// as the list keeps, best first: the closeness, then the name, then the order in which the
// categories and their topics come (by id). Read in SQL from the connection's name index, so that
// only the topics found are read.
Status searchTopics(const Call& call, HitCollector& hits, const std::vector<CategoryRow>& visible) {
  if (visible.empty()) return ok();
  PLOVRIN_CHECK(ensureTopicNameIndex(call.db));
  std::map<int64_t, const CategoryRow*> byId;
  std::string ids;
  for (const auto& category : visible) {
    byId[category.id] = &category;
    ids += (ids.empty() ? "" : ",") + std::to_string(category.id);
  }
  std::string wanted = hits.wanted();
  std::vector<Param> params{call.me().id, wanted, static_cast<int64_t>(kMostHitsOfAType)};
  std::string sql =
      "SELECT t.pid, t.name, t.description, t.category_id, lr.score, "
      "CASE WHEN n.search_name = ?2 THEN 0 WHEN instr(n.search_name, ?2) = 1 THEN 1 "
      "WHEN instr(n.search_name, ?2) > 0 THEN 2 ELSE 3 END AS closeness "
      "FROM topic_text CROSS JOIN topics t ON t.id = topic_text.rowid JOIN topic_names n ON n.topic_id = "
      "t.id "
      "LEFT JOIN latest_ratings lr ON lr.user_id = ?1 AND lr.topic_id = t.id "
      "WHERE t.category_id IN (" +
      ids +
      ") AND t.deleted_at IS NULL "
      "AND (instr(n.search_name, ?2) > 0 OR instr(topic_text.description, ?2) > 0) ";
  // The topics holding the query are found in the full-text index (CROSS JOIN reads it first);
  // a query too short for it reads every name and description.
  if (std::string query = topicTextQuery(wanted); !query.empty()) {
    sql += "AND topic_text MATCH ?4 ";
    params.emplace_back(query);
  }
  sql += "ORDER BY closeness, n.sort_name, t.category_id, t.id LIMIT ?3";
  PLOVRIN_TRY(auto rows, call.db.query(sql, params));
  for (const auto& row : rows) {
    const CategoryRow& category = *byId.at(row.integer("category_id"));
    std::string name = row.text("name");
    Json json{{"itemType", "topic"}, {"id", row.text("pid")}, {"categoryId", category.pid}, {"name", name}};
    putSearchText(json, "description", row.optText("description"));
    json["contextName"] = searchPlaceOf(category);
    json["scaleMax"] = category.scale.max;
    if (auto score = row.optReal("score")) json["latestRating"] = Json{{"score", scoreJson(*score)}};
    hits.add(static_cast<int>(row.integer("closeness")), "topic", name, std::move(json));
  }
  return ok();
}

Status searchLibrary(const Call& call, HitCollector& hits, bool topics, bool categories) {
  PLOVRIN_TRY(auto visible, allVisibleCategories(call));
  if (categories) {
    for (const auto& category : visible) {
      if (auto closeness = hits.closeness(category.name, category.description)) {
        Json json{{"itemType", "category"}, {"id", category.pid}, {"name", category.name}};
        putSearchText(json, "description", category.description);
        if (category.spaceId) json["contextName"] = category.spaceName;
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
      Json json{{"itemType", "collection"}, {"id", collection.pid}, {"title", collection.name}};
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
    Json json{{"itemType", "space"}, {"id", space.pid}, {"name", space.name}};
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
    Json json{{"type", "person"}, {"id", username}, {"name", person.text("name")}};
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
  return jsonReply(Json{{"data", std::move(hits).json()}});
}

}  // namespace

void addSearchRoutes(Router& router) { router.add("GET", "/v1/search", Access::signedIn, searchEverything); }

}  // namespace plovrin::sandbox
