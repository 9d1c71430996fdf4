#include "sandbox/social/comparison.h"

#include <algorithm>
#include <map>

#include "sandbox/routes.h"
#include "sandbox/social/people.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

Json ratedByBothJson(const RatedByBoth& pair) {
  return Json{{"name", pair.mine.topicName},
              {"kind", optionalText(pair.mine.kind)},
              {"topicId", pair.mine.topicPid},
              {"yourScore", tenthsJson(pair.mine.outOfTen())},
              {"theirScore", tenthsJson(pair.theirs.outOfTen())}};
}

Json lovedJson(const SeenRating& rating) {
  return Json{{"name", rating.topicName},
              {"kind", optionalText(rating.kind)},
              {"category", rating.categoryName},
              {"ratingId", rating.pid},
              {"score", tenthsJson(rating.outOfTen())}};
}

Json kindsJson(const TasteComparison& taste) {
  std::map<std::string, std::vector<RatedByBoth>> byKind;
  for (const auto& pair : taste.both) byKind[pair.mine.kind.value_or("other")].push_back(pair);
  std::vector<std::pair<std::string, std::vector<RatedByBoth>>> kinds(byKind.begin(), byKind.end());
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  Json list = Json::array();
  for (const auto& [kind, pairs] : kinds) {
    list.push_back(
        Json{{"kind", kind}, {"overlap", pairs.size()}, {"agreement", tenthsJson(*agreementOf(pairs))}});
  }
  return list;
}

Result<Reply> compareProfiles(Call& call) {
  PLOVRIN_TRY(auto person, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto taste, compareWith(call, person));
  return jsonReply(Json{{"person", personJson(person)}, {"comparison", comparisonJson(taste)}});
}

}  // namespace

Result<TasteComparison> compareWith(const Call& call, const User& other) {
  if (other.id == call.me().id) return fieldError("username", "Compare your taste with someone else's.");
  PLOVRIN_TRY(auto mine, ratingsSeen(call.db, call.me().id, call.me().id, RatingScope::everything));
  PLOVRIN_TRY(auto theirs, ratingsSeen(call.db, call.me().id, other.id, RatingScope::everything));
  return compareTaste(mine, theirs);
}

Json comparisonJson(const TasteComparison& taste) {
  Json agreements = Json::array(), disagreements = Json::array(), loved = Json::array();
  for (const auto& pair : taste.both) {
    if (pair.difference() <= kAgreement) agreements.push_back(ratedByBothJson(pair));
    if (pair.difference() >= kDisagreement) disagreements.push_back(ratedByBothJson(pair));
  }
  for (const auto& rating : taste.theyLoved) loved.push_back(lovedJson(rating));
  return Json{{"overlap", taste.both.size()},
              {"agreement", taste.agreement ? tenthsJson(*taste.agreement) : Json(nullptr)},
              {"reliable", taste.reliable},
              {"agreements", std::move(agreements)},
              {"disagreements", std::move(disagreements)},
              {"theyLoved", std::move(loved)},
              {"kinds", kindsJson(taste)}};
}

void addComparisonRoutes(Router& router) {
  router.add("GET", "/v1/profiles/{username}/compare", Access::signedIn, compareProfiles);
}

}  // namespace plovrin::sandbox
