#include "api/search.h"

#include <optional>
#include <utility>

#include "api/record_reply.h"

namespace plovrin::api {

// The shapes of replies read here and nowhere else. They are not in an unnamed namespace because
// only their decoders are used, and an unused encoder there is a warning of its own.
namespace search_replies {

struct LatestRating {
  double Score = 0;
};
PLOVRIN_RECORD(LatestRating, field("score", &LatestRating::Score))

// One hit as the service sends it: kinds of things name their members differently.
struct Hit {
  std::string ItemType;
  std::string Type;
  std::string ID;
  std::string CategoryID;
  std::string Name;
  std::string Title;
  std::string Description;
  std::string ContextName;
  int ScaleMax = 0;
  std::optional<LatestRating> Latest;

  SearchResult result() && {
    SearchResult hit;
    hit.Type = ItemType.empty() ? std::move(Type) : std::move(ItemType);
    hit.ID = std::move(ID);
    hit.CategoryID = std::move(CategoryID);
    hit.Name = Name.empty() ? std::move(Title) : std::move(Name);
    hit.Detail = std::move(Description);
    hit.Context = std::move(ContextName);
    // A rating of 0 is a score all the same.
    if (Latest) hit.Score = Latest->Score;
    hit.ScaleMax = ScaleMax;
    return hit;
  }
};
PLOVRIN_RECORD(Hit, field("itemType", &Hit::ItemType), field("type", &Hit::Type), field("id", &Hit::ID),
               field("categoryId", &Hit::CategoryID), field("name", &Hit::Name), field("title", &Hit::Title),
               field("description", &Hit::Description), field("contextName", &Hit::ContextName),
               field("scaleMax", &Hit::ScaleMax), field("latestRating", &Hit::Latest))

}  // namespace search_replies

Result<std::vector<SearchResult>> Search(Client& client, const Context& ctx, const std::string& query,
                                         const std::string& type) {
  Query values{{"search", {query}}};
  if (!type.empty()) values["type"] = {type};
  std::vector<search_replies::Hit> hits;
  PLOVRIN_CHECK(client.get(ctx, "search", values, into(hits), {"data", "results"}));
  std::vector<SearchResult> results;
  results.reserve(hits.size());
  for (auto& hit : hits) results.push_back(std::move(hit).result());
  return results;
}

Result<std::vector<CoverSuggestion>> SearchCovers(Client& client, const Context& ctx,
                                                  const std::string& query, const std::string& kind) {
  Query values{{"q", {query}}};
  if (!kind.empty()) values["kind"] = {kind};
  std::vector<CoverSuggestion> suggestions;
  PLOVRIN_CHECK(client.get(ctx, "covers/search", values, into(suggestions), {"data"}));
  return suggestions;
}

}  // namespace plovrin::api
