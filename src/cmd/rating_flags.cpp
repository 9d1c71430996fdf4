/*
 * Turns the typed text of a rating's flags into a checked api::RatingInput. Parsing the command
 * line fills the public fields of ratingFlags; the command then settles scoreGiven, itself or
 * through readChanges, and runs check or checkChange, which parse the values only to find
 * mistakes. Once the topic is known, input builds a new rating and merge changes an existing one,
 * both parsing the text again and sharing dimensionScores and chosenDate. Mistakes travel back as
 * usage errors through the PLOVRIN_TRY and PLOVRIN_CHECK returns.
 */
#include "cmd/rating_flags.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "frame/app.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Needs text made of digits alone and short enough for an int; checkDate passes at most four
// characters after checking them, so "2026" grows as 2, 20, 202, 2026.
int digitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// The month must be 1 to 12, since it indexes the table; checkDate tests that before calling. 2000
// is a leap year by the rule of 400, 1900 is not.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

Error badScore() { return usageErrorf("the score must be a number, like 7.5"); }

// A --dim value cut at its first "=" into the name and the score; the score read.
struct dimValue {
  // A view into the --dim text it was cut from, so it must not outlive that string.
  std::string_view name;
  double score = 0;
};

Result<dimValue> parseDimValue(std::string_view value) {
  auto equals = value.find('=');
  if (equals == std::string_view::npos) {
    return usageErrorf("--dim looks like name=score, such as Story=8, got {}", cli::goQuote(value));
  }
  PLOVRIN_TRY(auto score, parseScore(value.substr(equals + 1)));
  return dimValue{value.substr(0, equals), score};
}

}  // namespace

Result<double> parseScore(std::string_view text) {
  std::string cleaned(trimSpace(text));
  // Only the first comma becomes a point: "7,5,1" turns into "7.5,1" and is refused below at the
  // second comma.
  if (auto comma = cleaned.find(','); comma != std::string::npos) cleaned[comma] = '.';
  std::string_view number = cleaned;
  // from_chars takes no plus sign, but people write one.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    // Without this, "+-1" would lose its plus and be read as -1.
    if (number.starts_with('+') || number.starts_with('-')) return badScore();
  }
  if (number.empty()) return badScore();
  double value = 0;
  auto [end, problem] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars stops quietly at the first character it can't use, so the end is compared to refuse
  // "8.5x"; it also accepts "inf" and "nan", which isfinite turns away, and reports "1e400" as out
  // of range.
  if (problem != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return badScore();
  }
  return value;
}

Status checkDate(std::string_view text) {
  // The length is tested first, so the fixed positions after it exist.
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' && isDigit(text[0]) &&
                      isDigit(text[1]) && isDigit(text[2]) && isDigit(text[3]) && isDigit(text[5]) &&
                      isDigit(text[6]) && isDigit(text[8]) && isDigit(text[9]);
  if (shaped) {
    const int year = digitsValue(text.substr(0, 4));
    const int month = digitsValue(text.substr(5, 2));
    const int day = digitsValue(text.substr(8, 2));
    if (month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month)) return ok();
  }
  return usageErrorf("the date looks like 2026-10-01, got {}", cli::goQuote(text));
}

const api::Dimension* findDimension(const std::vector<api::Dimension>& dimensions, std::string_view name) {
  std::string_view given = trimSpace(name);
  for (const auto& dimension : dimensions) {
    if (dimension.ID == given || equalFold(dimension.Name, given)) return &dimension;
  }
  return nullptr;
}

std::string dimensionNames(const std::vector<api::Dimension>& dimensions) {
  std::string names;
  for (const auto& dimension : dimensions) {
    if (!names.empty()) names += ", ";
    names += dimension.Name;
  }
  return names;
}

Result<std::map<std::string, double>> dimensionScores(const std::vector<std::string>& values,
                                                      const std::vector<api::Dimension>& dimensions) {
  std::map<std::string, double> scores;
  if (values.empty()) return scores;
  if (dimensions.empty()) return usageErrorf("this category's scale has no dimensions; give one score");
  for (const auto& value : values) {
    PLOVRIN_TRY(auto parsed, parseDimValue(value));
    const api::Dimension* dimension = findDimension(dimensions, parsed.name);
    if (dimension == nullptr) {
      return usageErrorf("no dimension is named {}; the scale has {}", cli::goQuote(trimSpace(parsed.name)),
                         dimensionNames(dimensions));
    }
    // A repeated dimension overwrites its entry, so the map counts distinct dimensions: Story,
    // Story and Acting on a scale of three make two entries and fail the size test below.
    scores[dimension->ID] = parsed.score;
  }
  // The service averages over every dimension, so a partial set would give a wrong overall score.
  if (scores.size() != dimensions.size()) {
    return usageErrorf("rate every dimension: {}", dimensionNames(dimensions));
  }
  return scores;
}

// ---- ratingFlags ----------------------------------------------------------------------------

void ratingFlags::registerScore(cli::Command& command, const std::string& name, const std::string& help) {
  scoreFlag_ = name;
  command.flags().addString(name, 0, &score, "", help);
}

void ratingFlags::registerDetails(cli::Command& command) {
  auto& flags = command.flags();
  flags.addStringArray("dim", 0, &dims, {}, "a dimension's score as name=score, repeated for each dimension");
  flags.addString("date", 0, &date, "", "when you experienced it (YYYY-MM-DD; default today)");
  flags.addBool("undated", 0, &undated, false, "save the rating without a date");
  flags.addString("note", 0, &note, "", "a note to keep with the rating (- reads it from stdin)");
}

void ratingFlags::readChanges(const cli::Command& command) {
  // With no score flag registered, scoreGiven keeps what the command set from its arguments.
  if (!scoreFlag_.empty()) scoreGiven = command.changed(scoreFlag_);
  noteGiven = command.changed("note");
}

bool ratingFlags::dateGiven(const cli::Command& command) const {
  return command.changed("date") || command.changed("undated");
}

Result<std::optional<std::string>> ratingFlags::chosenDate(std::optional<std::string> otherwise) const {
  if (undated && !date.empty()) return usageErrorf("give --date or --undated, not both");
  // An empty optional here is a result, not a failure: it means the rating has no date.
  if (undated) return std::optional<std::string>();
  if (!date.empty()) {
    PLOVRIN_CHECK(checkDate(date));
    return std::optional<std::string>(date);
  }
  return otherwise;
}

Status ratingFlags::check() const {
  if (scoreGiven) {
    PLOVRIN_CHECK(parseScore(score));
  }
  for (const auto& value : dims) {
    PLOVRIN_CHECK(parseDimValue(value));
  }
  PLOVRIN_CHECK(chosenDate(std::nullopt));
  return ok();
}

Status ratingFlags::checkChange() const {
  if (scoreGiven && !dims.empty()) return usageErrorf("give --score or --dim, not both");
  return check();
}

Result<api::RatingInput> ratingFlags::input(App& app, const std::vector<api::Dimension>& dimensions) const {
  api::RatingInput rating;
  // With neither a score nor --dim the empty score is parsed too, so the call fails instead of
  // building a rating with no score.
  if (scoreGiven || dims.empty()) {
    PLOVRIN_TRY(auto parsed, parseScore(score));
    rating.Score = parsed;
  }
  PLOVRIN_TRY(auto scores, dimensionScores(dims, dimensions));
  rating.Dimensions = std::move(scores);
  PLOVRIN_TRY(auto text, app.text(note));
  rating.Notes = std::move(text);
  PLOVRIN_TRY(auto chosen, chosenDate(localDate(app.Now())));
  rating.ExperiencedAt = std::move(chosen);
  return rating;
}

Result<api::RatingInput> ratingFlags::merge(App& app, const api::Rating& current,
                                            const std::vector<api::Dimension>& dimensions) const {
  if (scoreGiven && !dims.empty()) return usageErrorf("give --score or --dim, not both");
  // The service clears what a change leaves out, so the current values are sent again.
  api::RatingInput rating;
  rating.Score = current.Score;
  rating.ExperiencedAt = current.ExperiencedAt;
  rating.Notes = current.Notes.value_or("");
  for (const auto& dimension : current.Dimensions) rating.Dimensions[dimension.ID] = dimension.Score;

  if (scoreGiven) {
    PLOVRIN_TRY(auto parsed, parseScore(score));
    rating.Score = parsed;
    // The copied dimension scores must go, or they would be sent along with the new overall score.
    rating.Dimensions.clear();
  } else if (!dims.empty()) {
    PLOVRIN_TRY(auto scores, dimensionScores(dims, dimensions));
    rating.Dimensions = std::move(scores);
  }
  // The fallback is the rating's own date, not today's, so an undated rating stays undated unless
  // --date is given.
  PLOVRIN_TRY(auto chosen, chosenDate(current.ExperiencedAt));
  rating.ExperiencedAt = std::move(chosen);
  // Tests the flag and not the text, so --note "" clears the note.
  if (noteGiven) {
    PLOVRIN_TRY(auto text, app.text(note));
    rating.Notes = std::move(text);
  }
  return rating;
}

}  // namespace plovrin
