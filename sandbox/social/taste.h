// How two people's tastes compare, from the ratings each may show the other. A topic of one is
// the same thing as a topic of the other when their names match ignoring case and their
// categories are of the same kind (no kind counts as "other"): the sandbox's topics are not
// linked to works, so the name is all there is to match. Each side counts with its latest
// rating of the thing, out of 10.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/social/seen_ratings.h"

namespace plovrin::sandbox {

struct RatedByBoth {
  SeenRating mine;
  SeenRating theirs;
  double difference() const;  // out of 10, never negative
};

struct TasteComparison {
  std::vector<RatedByBoth> both;      // in the order of the viewer's ratings, newest first
  std::vector<SeenRating> theyLoved;  // theirs of 8 or more out of 10 that the viewer has not rated
  std::optional<double> agreement;    // percent, one decimal; none when nothing is rated by both
  bool reliable = false;              // enough rated by both to go by
};

// Pairs within this distance (out of 10) agree; from kDisagreement on they disagree.
constexpr double kAgreement = 1.5;
constexpr double kDisagreement = 3;
// How many things both must have rated for the agreement to be reliable.
constexpr size_t kReliableOverlap = 5;

// `mine` and `theirs` newest first, as ratingsSeen gives them.
TasteComparison compareTaste(const std::vector<SeenRating>& mine, const std::vector<SeenRating>& theirs);

// 100 when every pair has the same score, 0 when they are 10 apart on average; one decimal.
std::optional<double> agreementOf(const std::vector<RatedByBoth>& both);

// The key that matches the same thing in two libraries.
std::string sameThingKey(const SeenRating& rating);

// A number to one decimal, as JSON.
JSON tenthsJSON(double value);

}  // namespace plovrin::sandbox
