/*
 * Compares the caller's ratings with another person's and writes the result as JSON. compareWith
 * loads both lists and leaves the figures to compareTaste; comparisonJSON then sorts the pairs
 * into lists and adds the figures by kind. The compare route runs the two in that order, and a
 * failed lookup or comparison ends the request before any JSON is built.
 */
#include "sandbox/social/comparison.h"

#include <algorithm>
#include <map>

#include "sandbox/routes.h"
#include "sandbox/social/people.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

// Name, kind and topic id come from the caller's own rating; only the second score is the other
// person's.
JSON ratedByBothJSON(const RatedByBoth& pair) {
  return JSON{{"name", pair.mine.topicName},
              {"kind", optionalText(pair.mine.kind)},
              {"topicId", pair.mine.topicPid},
              {"yourScore", tenthsJSON(pair.mine.outOfTen())},
              {"theirScore", tenthsJSON(pair.theirs.outOfTen())}};
}

JSON lovedJSON(const SeenRating& rating) {
  return JSON{{"name", rating.topicName},
              {"kind", optionalText(rating.kind)},
              {"category", rating.categoryName},
              {"ratingId", rating.pid},
              {"score", tenthsJSON(rating.outOfTen())}};
}

JSON kindsJSON(const TasteComparison& taste) {
  std::map<std::string, std::vector<RatedByBoth>> byKind;
  // The caller's kind decides the group, and pairs without one are gathered under "other".
  for (const auto& pair : taste.both) byKind[pair.mine.kind.value_or("other")].push_back(pair);
  std::vector<std::pair<std::string, std::vector<RatedByBoth>>> kinds(byKind.begin(), byKind.end());
  // The map delivers kinds in alphabetical order and the stable sort keeps it for ties: book 2,
  // film 3, game 2 becomes film, book, game.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  JSON list = JSON::array();
  for (const auto& [kind, pairs] : kinds) {
    // A kind exists only because a pair was added to it, so agreementOf gets at least one pair
    // here.
    list.push_back(
        JSON{{"kind", kind}, {"overlap", pairs.size()}, {"agreement", tenthsJSON(*agreementOf(pairs))}});
  }
  return list;
}

Result<Reply> compareProfiles(Call& call) {
  PLOVRIN_TRY(auto person, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto taste, compareWith(call, person));
  return jsonReply(JSON{{"person", personJSON(person)}, {"comparison", comparisonJSON(taste)}});
}

}  // namespace

Result<TasteComparison> compareWith(const Call& call, const User& other) {
  if (other.id == call.me().id) return fieldError("username", "Compare your taste with someone else's.");
  PLOVRIN_TRY(auto mine, ratingsSeen(call.db, call.me().id, call.me().id, RatingScope::everything));
  // The caller's id comes first in both calls, as the reader, and the second id says whose ratings
  // are read.
  PLOVRIN_TRY(auto theirs, ratingsSeen(call.db, call.me().id, other.id, RatingScope::everything));
  return compareTaste(mine, theirs);
}

JSON comparisonJSON(const TasteComparison& taste) {
  JSON agreements = JSON::array(), disagreements = JSON::array(), loved = JSON::array();
  // A pair whose difference lies between the two limits enters neither list but still counts in
  // the overlap.
  for (const auto& pair : taste.both) {
    if (pair.difference() <= kAgreement) agreements.push_back(ratedByBothJSON(pair));
    if (pair.difference() >= kDisagreement) disagreements.push_back(ratedByBothJSON(pair));
  }
  for (const auto& rating : taste.theyLoved) loved.push_back(lovedJSON(rating));
  return JSON{{"overlap", taste.both.size()},
              {"agreement", taste.agreement ? tenthsJSON(*taste.agreement) : JSON(nullptr)},
              {"reliable", taste.reliable},
              {"agreements", std::move(agreements)},
              {"disagreements", std::move(disagreements)},
              {"theyLoved", std::move(loved)},
              {"kinds", kindsJSON(taste)}};
}

void addComparisonRoutes(Router& router) {
  router.add("GET", "/v1/profiles/{username}/compare", Access::signedIn, compareProfiles);
}

}  // namespace plovrin::sandbox
