/*
 * Judges single values against the service's vocabularies, calendar, colour format and rating
 * scales, and averages dimension scores. The functions keep no state and touch no database.
 * scoreProblem returns a ready message, which the rating code files under the field at fault,
 * while the yes-or-no checks leave the wording to their callers.
 */
#include "sandbox/library/rules.h"

#include <fmt/format.h>

#include <cmath>

namespace plovrin::sandbox {

const Words kStatuses = {"planned", "in_progress", "finished", "paused", "dropped"};
const Words kProgressUnits = {"episode", "page", "chapter", "hour", "percent", "item"};
const Words kKinds = {"book", "movie", "tv", "game", "music", "podcast", "app", "other"};
const Words kOwnVisibilities = {"private", "friends", "unlisted", "everyone"};
const Words kSpaceVisibilities = {"space_members", "unlisted", "everyone"};
const Words kNoteVisibilities = {"private", "topic"};

bool isOneOf(std::string_view word, const Words& words) {
  for (auto w : words) {
    if (w == word) return true;
  }
  return false;
}

std::string listed(const Words& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    // The last word is joined with "or", the ones between with a comma; a single word stands alone
    // and an empty list gives an empty string.
    if (i > 0) out += (i + 1 == words.size()) ? " or " : ", ";
    out += words[i];
  }
  return out;
}

bool isDate(std::string_view text) {
  // The exact length comes first, so the fixed positions read below are in range.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto number = [&](size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // 2024 gives February 29 days; 1900 divides by 100 but not by 400 and stays at 28.
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

bool isHexColor(std::string_view text) {
  if ((text.size() != 4 && text.size() != 7) || text.front() != '#') return false;
  for (char c : text.substr(1)) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::optional<std::string> scoreProblem(const Scale& scale, double score, std::string_view what) {
  // Must come first: every comparison with NaN is false, so NaN would pass all the checks below.
  if (!std::isfinite(score)) return fmt::format("{} must be a number.", what);
  if (score < scale.min || score > scale.max) {
    return fmt::format("{} must be between {} and {}.", what, scale.min, scale.max);
  }
  // Scores arrive as binary floating point: 7.3 is 72.99999... tenths, so compare with a margin.
  if (scale.takesDecimals()) {
    double tenths = score * 10;
    // 7.25 gives 72.5 tenths, half a step from a whole number, and is refused.
    if (std::fabs(tenths - std::round(tenths)) > 1e-6) {
      return fmt::format("{} takes at most one decimal on a scale from {} to {} (such as 7.5).", what,
                         scale.min, scale.max);
    }
  } else if (std::fabs(score - std::round(score)) > 1e-9) {
    return fmt::format("{} must be a whole number on a scale from {} to {}.", what, scale.min, scale.max);
  }
  return std::nullopt;
}

double weightedAverage(const std::vector<WeightedScore>& scores) {
  double sum = 0;
  int weights = 0;
  for (const auto& s : scores) {
    sum += s.score * s.weight;
    weights += s.weight;
  }
  // An empty list, or weights that sum to zero, gives 0 instead of a division by zero.
  if (weights == 0) return 0;
  return std::round(sum / weights * 10) / 10;
}

}  // namespace plovrin::sandbox
