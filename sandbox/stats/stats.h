// What a user's ratings add up to over a period: how many, how many things finished, the
// average out of 10, the days with a rating and the longest run of such days, and the
// categories rated most. Stats and yearly recaps both count this way, from the stored ratings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/social/seen_ratings.h"

namespace plovrin::sandbox {

// The ratings of a year (by the day experienced, else the day made); every one without a year.
std::vector<SeenRating> ratingsOfYear(const std::vector<SeenRating>& ratings, std::optional<int> year);

// {"ratings", "finished", "averageScore", "activeDays", "longestStreak"} of the user's ratings
// given (those of the period) and the things the user finished in the period's year.
Result<JSON> headlineJSON(Database& db, int64_t userID, const std::vector<SeenRating>& ratings,
                          std::optional<int> year);

// The length of the longest run of consecutive days among YYYY-MM-DD days, in any order.
int longestStreak(const std::vector<std::string>& days);

// The year of a time, UTC.
int yearOf(int64_t seconds);

}  // namespace plovrin::sandbox
