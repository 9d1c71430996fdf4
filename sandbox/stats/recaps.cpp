/*
 * Builds a user's year in review and lets them publish or withdraw it. recapJSON loads the owner's
 * whole rating history once, narrows it to the year and then to the latest rating of each topic,
 * and draws the sections from these three lists. A user's own recap and one read through a profile
 * both end there; the profile route first checks shared_recaps. A row in that table means the year
 * is published, and no row means it is private.
 */
#include "sandbox/stats/recaps.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/social/notifications.h"
#include "sandbox/social/people.h"
#include "sandbox/social/taste.h"
#include "sandbox/stats/stats.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kTopRated = 5;

// Scores are given out of ten, so things from categories with different scales can stand in one
// list.
JSON recapTopicJSON(const SeenRating& rating) {
  return JSON{{"id", rating.topicPid},
              {"name", rating.topicName},
              {"category", rating.categoryName},
              {"categoryId", rating.categoryPid},
              {"score", tenthsJSON(rating.outOfTen())}};
}

// Takes its argument by value and sorts that copy, so the caller's list keeps its order. The sort
// is stable: equal scores stay in the order they came in.
std::vector<SeenRating> bestFirst(std::vector<SeenRating> ratings) {
  std::stable_sort(ratings.begin(), ratings.end(),
                   [](const SeenRating& a, const SeenRating& b) { return a.outOfTen() > b.outOfTen(); });
  return ratings;
}

// The best of the things first rated in the year: the year's discovery.
JSON bestDiscoveryJSON(const std::vector<SeenRating>& all, const std::vector<SeenRating>& latestOfYear,
                       int year) {
  // Covers the whole history and not just the year, since a topic may have been rated in earlier
  // years.
  std::map<int64_t, std::string> firstDay;
  for (const auto& rating : all) {
    auto [it, added] = firstDay.emplace(rating.topicID, rating.day());
    // emplace leaves an existing entry as it is, so an earlier day has to be written over it.
    // YYYY-MM-DD text compares in date order: of 2025-03-03 and 2024-12-31 the latter stays,
    // whichever comes first.
    if (!added && rating.day() < it->second) it->second = rating.day();
  }
  // Goes from the best downwards and stops at the first topic new in the year. A 10 for something
  // first rated in 2024 is passed over for an 8 first given in 2025. The year's ratings must come
  // from the full list, so that every topic has its first day here.
  for (const auto& rating : bestFirst(latestOfYear)) {
    if (firstDay[rating.topicID].substr(0, 4) == fmt::format("{:04}", year)) return recapTopicJSON(rating);
  }
  return nullptr;
}

// A chapter for each month with ratings: how many, and the best of them.
JSON chaptersJSON(const std::vector<SeenRating>& ofYear) {
  // Keys such as "2025-03" sort as text in month order, so the chapters need no sorting. A month
  // without ratings gets no chapter.
  std::map<std::string, std::vector<SeenRating>> byMonth;
  for (const auto& rating : ofYear) byMonth[rating.day().substr(0, 7)].push_back(rating);
  JSON chapters = JSON::array();
  for (const auto& [month, ratings] : byMonth) {
    // front() is valid because a month enters the map only together with a rating. Repeat ratings
    // of a topic all count here.
    auto best = bestFirst(ratings).front();
    chapters.push_back(JSON{{"month", month}, {"ratings", ratings.size()}, {"best", recapTopicJSON(best)}});
  }
  return chapters;
}

Result<bool> recapShared(Database& db, int64_t userID, int year) {
  PLOVRIN_TRY(auto row, db.one("SELECT 1 FROM shared_recaps WHERE user_id = ? AND year = ?", {userID, year}));
  return row.has_value();
}

Result<Reply> ownRecap(Call& call) {
  PLOVRIN_TRY(auto year, recapYear(call.param("year")));
  PLOVRIN_TRY(auto recap, recapJSON(call, call.me(), year));
  return jsonReply(std::move(recap));
}

Result<Reply> publishedRecap(Call& call) {
  PLOVRIN_TRY(auto owner, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto year, recapYear(call.param("year")));
  PLOVRIN_TRY(auto shared, recapShared(call.db, owner.id, year));
  // Owners may read their own unpublished recap by this route. Anyone else gets 404, the status an
  // unknown username gets too.
  if (!shared && owner.id != call.me().id) {
    return notFound(fmt::format("@{} has not published a recap of {}.", owner.username, year));
  }
  PLOVRIN_TRY(auto recap, recapJSON(call, owner, year));
  return jsonReply(std::move(recap));
}

Result<Reply> shareRecap(Call& call) {
  PLOVRIN_TRY(auto year, recapYear(call.param("year")));
  Problems problems;
  Fields fields(call.body, problems);
  auto shared = fields.flag("shared");
  // Adds this message only if reading the flag has not already reported a problem. The check that
  // follows returns on any problem, so shared holds a value when it is dereferenced.
  if (!shared && !problems.has("shared")) problems.add("shared", "Say whether to share it: true or false.");
  PLOVRIN_CHECK(problems.status());
  if (*shared) {
    // A row that conflicts with a stored one is skipped without an error, and the shared_at
    // already there stays.
    PLOVRIN_CHECK(
        call.db.exec("INSERT OR IGNORE INTO shared_recaps (user_id, year, shared_at) VALUES (?, ?, ?)",
                     {call.me().id, year, call.now}));
    return jsonReply(JSON{{"message", fmt::format("Your {} recap is on your profile.", year)}});
  }
  // Withdrawing a recap that was not shared deletes nothing and still succeeds.
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM shared_recaps WHERE user_id = ? AND year = ?", {call.me().id, year}));
  return jsonReply(JSON{{"message", fmt::format("Your {} recap is private again.", year)}});
}

}  // namespace

Result<int> recapYear(const std::string& text) {
  int year = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  // from_chars stops at the first character that is not part of the number, so the end must be
  // checked too: "2025.5" reads as 2025 and is refused for the rest. Overflow arrives as an error
  // code.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || year < 1900 || year > 2999) {
    return notFound(fmt::format("There is no recap of {}; a year looks like 2025.", text));
  }
  return year;
}

// Does not check whether the reader may see the recap; publishedRecap does that before it calls.
Result<JSON> recapJSON(const Call& call, const User& owner, int year) {
  // The owner's year in review holds all their ratings, whoever reads a published one.
  PLOVRIN_TRY(auto all, ratingsSeen(call.db, owner.id, owner.id, RatingScope::everything));
  auto ofYear = ratingsOfYear(all, year);
  // Keeps a topic rated twice in the year from taking two places among the best. The headline and
  // the chapters use the unreduced list.
  auto latest = latestOfEachTopic(ofYear);
  JSON topRated = JSON::array();
  auto best = bestFirst(latest);
  for (size_t i = 0; i < best.size() && i < kTopRated; ++i) topRated.push_back(recapTopicJSON(best[i]));
  PLOVRIN_TRY(auto headline, headlineJSON(call.db, owner.id, ofYear, year));
  PLOVRIN_TRY(auto shared, recapShared(call.db, owner.id, year));
  JSON recap{{"year", year}, {"isShared", shared}};
  // An unshared recap has no shareUrl key at all, not a null one.
  if (shared)
    recap["shareUrl"] = fmt::format("{}{}/recap/{}", call.baseURL, profilePathOf(owner.username), year);
  recap["owner"] = personJSON(owner);
  recap["headline"] = std::move(headline);
  recap["topRated"] = std::move(topRated);
  recap["bestDiscovery"] = bestDiscoveryJSON(all, latest, year);
  recap["chapters"] = chaptersJSON(ofYear);
  return recap;
}

void addRecapRoutes(Router& router) {
  router.add("GET", "/v1/recap/{year}", Access::signedIn, ownRecap);
  router.add("PUT", "/v1/recap/{year}/share", Access::signedIn, shareRecap);
  router.add("GET", "/v1/profiles/{username}/recap/{year}", Access::signedIn, publishedRecap);
}

}  // namespace plovrin::sandbox
