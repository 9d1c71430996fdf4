// Cover search over the catalogue of works, and the catalogue's cover images, which are served
// to anyone with their address as a source's images would be.
#include <fmt/format.h>

#include "sandbox/library_upkeep/work_catalogue.h"
#include "sandbox/routes.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The check on this cap comes before a suggestion is added, so the list stops at 20 exactly: with
// 25 works found, the loop ends on reaching the 21st.
constexpr size_t kMostCoverSuggestions = 20;
constexpr size_t kLongestCoverQuery = 200;

// The address of the image depends on the call as well as the work. A member with nothing to tell
// is sent as null and not left out: an empty subtitle, or a year of 0 or below.
JSON coverSuggestionJSON(const Call& call, const CatalogueWork& work) {
  return JSON{{"provider", work.provider},
              {"kind", work.kind},
              {"title", work.title},
              {"subtitle", work.subtitle.empty() ? JSON(nullptr) : JSON(work.subtitle)},
              {"year", work.year > 0 ? JSON(work.year) : JSON(nullptr)},
              {"externalId", work.externalID},
              {"imageUrl", workCoverURL(call, work)},
              {"sourceUrl", nullptr}};
}

// Faults in both parameters are gathered before the one check of the problems, so a request with
// an empty "q" and an unknown "kind" is told of both. An absent kind becomes an empty string,
// which skips the check of kinds and goes to the catalogue as it is.
Result<Reply> searchCovers(Call& call) {
  std::string query = trimmed(call.queryValue("q").value_or(""));
  Problems problems;
  if (query.empty()) problems.add("q", "Type a title to search for.");
  if (query.size() > kLongestCoverQuery) {
    problems.add("q", fmt::format("The search may be at most {} characters.", kLongestCoverQuery));
  }
  std::string kind = call.queryValue("kind").value_or("");
  if (!kind.empty() && !isOneOf(kind, kWorkKinds)) {
    problems.add("kind", fmt::format("The kind must be {}.", listed(kWorkKinds)));
  }
  PLOVRIN_CHECK(problems.status());
  JSON data = JSON::array();
  for (const CatalogueWork* work : searchCatalogue(query, kind)) {
    if (data.size() == kMostCoverSuggestions) break;
    data.push_back(coverSuggestionJSON(call, *work));
  }
  return jsonReply(JSON{{"data", std::move(data)}});
}

Result<Reply> showWorkCover(Call& call) {
  const CatalogueWork* work = catalogueWork(call.param("provider"), call.param("work"));
  // The lookup gives a null pointer for an unknown work, so this must come before the image is
  // made from it.
  if (!work) return notFound("There is no such cover.");
  PLOVRIN_TRY(auto png, workCoverPng(*work));
  Reply reply;
  reply.raw = std::move(png);
  reply.contentType = "image/png";
  return reply;
}

}  // namespace

void addCoverSearchRoutes(Router& router) {
  router.add("GET", "/v1/covers/search", Access::signedIn, searchCovers);
  router.add("GET", "/work-covers/{provider}/{work}", Access::anyone, showWorkCover);
}

}  // namespace plovrin::sandbox
