/*
 * Adds up ratings for a period: the stats reply, and the headline that recaps use as well. The
 * requested period becomes a key and an optional year; no year means all time and lifts the filter
 * both on the ratings and in the SQL count of finished things. showStats loads the caller's
 * ratings once, filters them and hands the same list to the headline and the category table, so
 * both describe the same ratings. Days stay text until a streak needs consecutive numbers.
 */
#include "sandbox/stats/stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/social/taste.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kTopCategories = 5;

// Days since 1970-01-01 of a YYYY-MM-DD day (the proleptic Gregorian calendar).
int64_t dayNumber(const std::string& day) {
  // The fixed offsets below need ten characters; shorter text counts as day 0, the same number as
  // 1970-01-01.
  if (day.size() < 10) return 0;
  int y = 0, m = 0, d = 0;
  std::from_chars(day.data(), day.data() + 4, y);
  std::from_chars(day.data() + 5, day.data() + 7, m);
  std::from_chars(day.data() + 8, day.data() + 10, d);
  // Years are counted from March, which puts the leap day at the end: 2025-02-28 belongs to 2024,
  // 2025-03-01 to 2025.
  y -= m <= 2;
  // Integer division rounds towards zero, so negative years are shifted by 399 to round down.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2025-03-01: 5 * 146097 + 9131 - 719468 = 20148.
  return era * 146097 + dayOfEra - 719468;
}

// Text without leading digits gives 0, which no year accepted from a request equals.
int yearOfDay(const std::string& day) {
  int year = 0;
  std::from_chars(day.data(), day.data() + std::min<size_t>(4, day.size()), year);
  return year;
}

struct StatsPeriod {
  std::string key;
  std::optional<int> year;
};

Result<StatsPeriod> periodOf(const Call& call) {
  std::string key = call.queryValue("period").value_or("");
  int thisYear = yearOf(call.now);
  // A missing or empty period is reported back as this_year, so the reply always names the period
  // it used.
  if (key.empty() || key == "this_year") return StatsPeriod{"this_year", thisYear};
  if (key == "last_year") return StatsPeriod{"last_year", thisYear - 1};
  if (key == "all") return StatsPeriod{"all", std::nullopt};
  int year = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), year);
  // "2025x" parses as 2025 but stops before the x, so the end is compared as well. A bad period is
  // a field error, whereas recapYear answers 404 for a bad year in the path.
  if (ec != std::errc() || end != key.data() + key.size() || year < 1900 || year > 2999) {
    return fieldError("period", "The period must be this_year, last_year, all or a year such as 2025.");
  }
  return StatsPeriod{key, year};
}

JSON topCategoriesJSON(const std::vector<SeenRating>& ratings) {
  struct Tally {
    // Points into the ratings passed in, which must stay unchanged while the tallies are in use.
    const SeenRating* first;
    int count = 0;
    double total = 0;
  };
  std::map<int64_t, Tally> byCategory;
  for (const auto& rating : ratings) {
    // For a category already seen, emplace changes nothing and returns its tally, so first stays
    // the category's first rating while count and total grow.
    auto [it, added] = byCategory.emplace(rating.categoryID, Tally{&rating});
    it->second.count++;
    it->second.total += rating.outOfTen();
  }
  std::vector<Tally> tallies;
  for (const auto& [id, tally] : byCategory) tallies.push_back(tally);
  // More ratings win, then the higher average. Full ties keep the map's order, by category id. A
  // tally exists only once it has a rating, so count is never 0 here.
  std::stable_sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.total / a.count > b.total / b.count;
  });
  JSON list = JSON::array();
  for (size_t i = 0; i < tallies.size() && i < kTopCategories; ++i) {
    const Tally& t = tallies[i];
    list.push_back(JSON{{"id", t.first->categoryPid},
                        {"name", t.first->categoryName},
                        {"ratings", t.count},
                        {"average", tenthsJSON(t.total / t.count)}});
  }
  return list;
}

Result<Reply> showStats(Call& call) {
  PLOVRIN_TRY(auto period, periodOf(call));
  PLOVRIN_TRY(auto all, ratingsSeen(call.db, call.me().id, call.me().id, RatingScope::everything));
  auto ratings = ratingsOfYear(all, period.year);
  PLOVRIN_TRY(auto headline, headlineJSON(call.db, call.me().id, ratings, period.year));
  return jsonReply(JSON{
      {"data",
       JSON{{"period", JSON{{"key", period.key}, {"year", period.year ? JSON(*period.year) : JSON(nullptr)}}},
            {"headline", std::move(headline)},
            {"topCategories", topCategoriesJSON(ratings)}}}});
}

}  // namespace

int yearOf(int64_t seconds) { return yearOfDay(dateOf(seconds)); }

std::vector<SeenRating> ratingsOfYear(const std::vector<SeenRating>& ratings, std::optional<int> year) {
  if (!year) return ratings;
  std::vector<SeenRating> inYear;
  for (const auto& rating : ratings) {
    if (yearOfDay(rating.day()) == *year) inYear.push_back(rating);
  }
  return inYear;
}

int longestStreak(const std::vector<std::string>& days) {
  // The set sorts the days and drops repeats, so two ratings on one day count once and the input
  // may be in any order.
  std::set<int64_t> numbers;
  for (const auto& day : days) numbers.insert(dayNumber(day));
  int longest = 0, run = 0;
  int64_t previous = 0;
  for (int64_t n : numbers) {
    // The days 2025-03-01 to 03-03 are 20148, 20149 and 20150 and bring run to 3; 2025-07-10
    // starts again at 1 and longest stays 3.
    run = run > 0 && n == previous + 1 ? run + 1 : 1;
    longest = std::max(longest, run);
    previous = n;
  }
  return longest;
}

// The ratings must already be those of the period; year narrows only the count of finished things.
Result<JSON> headlineJSON(Database& db, int64_t userID, const std::vector<SeenRating>& ratings,
                          std::optional<int> year) {
  std::vector<std::string> days;
  double total = 0;
  for (const auto& rating : ratings) {
    days.push_back(rating.day());
    total += rating.outOfTen();
  }
  std::set<std::string> activeDays(days.begin(), days.end());
  // The year is bound twice: as a number or null for the test that lifts the condition, and as
  // four-digit text to compare with the start of finished_at.
  PLOVRIN_TRY(auto finished,
              db.one("SELECT COUNT(*) AS n FROM tracking tr JOIN topics t ON t.id = tr.topic_id "
                     "WHERE tr.user_id = ? AND tr.status = 'finished' AND tr.finished_at IS NOT NULL "
                     "AND t.deleted_at IS NULL AND (? IS NULL OR substr(tr.finished_at, 1, 4) = ?)",
                     {userID, year, year ? Param(fmt::format("{:04}", *year)) : Param(nullptr)}));
  // COUNT(*) yields a row even when nothing matches, so finished can be dereferenced. Without
  // ratings the average is null, which also avoids dividing by zero.
  return JSON{{"ratings", ratings.size()},
              {"finished", finished->integer("n")},
              {"averageScore",
               ratings.empty() ? JSON(nullptr) : tenthsJSON(total / static_cast<double>(ratings.size()))},
              {"activeDays", activeDays.size()},
              {"longestStreak", longestStreak(days)}};
}

void addStatsRoutes(Router& router) { router.add("GET", "/v1/stats", Access::signedIn, showStats); }

}  // namespace plovrin::sandbox
