/*
 * Matches two lists of ratings by a key of topic name and kind, then derives the shared things,
 * the other person's favourites and an agreement percentage. Both lists must come newest first,
 * because the maps keep the first rating met for each key and ignore later ones.
 */
#include "sandbox/social/taste.h"

#include <cmath>
#include <map>

#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

double RatedByBoth::difference() const { return std::fabs(mine.outOfTen() - theirs.outOfTen()); }

// The \x1f separator keeps the end of a name from running into the kind.
std::string sameThingKey(const SeenRating& rating) {
  return folded(trimmed(rating.topicName)) + '\x1f' + rating.kind.value_or("other");
}

JSON tenthsJSON(double value) { return scoreJSON(std::round(value * 10) / 10); }

std::optional<double> agreementOf(const std::vector<RatedByBoth>& both) {
  if (both.empty()) return std::nullopt;
  double total = 0;
  for (const auto& pair : both) total += pair.difference();
  // Differences of 1 and 2 total 3 over two pairs, which gives 100 - 10 * 3 / 2 = 85.
  double agreement = 100 - 10 * total / static_cast<double>(both.size());
  return std::round(std::max(0.0, agreement) * 10) / 10;
}

TasteComparison compareTaste(const std::vector<SeenRating>& mine, const std::vector<SeenRating>& theirs) {
  // The first of each key is the newest rating of that thing.
  std::map<std::string, const SeenRating*> theirLatest;
  for (const auto& rating : theirs) theirLatest.emplace(sameThingKey(rating), &rating);
  std::map<std::string, bool> myKeys;
  TasteComparison comparison;
  for (const auto& rating : mine) {
    std::string key = sameThingKey(rating);
    if (!myKeys.emplace(key, true).second) continue;
    auto found = theirLatest.find(key);
    if (found != theirLatest.end()) comparison.both.push_back(RatedByBoth{rating, *found->second});
  }
  std::map<std::string, bool> lovedKeys;
  for (const auto& rating : theirs) {
    std::string key = sameThingKey(rating);
    // The key is claimed before the score is looked at, so an older 9 does not count once the
    // newest rating is a 6.
    if (myKeys.count(key) || !lovedKeys.emplace(key, true).second) continue;
    if (rating.outOfTen() >= 8) comparison.theyLoved.push_back(rating);
  }
  comparison.agreement = agreementOf(comparison.both);
  comparison.reliable = comparison.both.size() >= kReliableOverlap;
  return comparison;
}

}  // namespace plovrin::sandbox
