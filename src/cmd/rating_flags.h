// The flags of one rating, shared by `rate`, `ratings edit` and `topics add`: the score, the
// dimension scores (--dim name=score), the date (--date, --undated) and the note (--note). Here
// too are the parsing of scores, dates and dimension scores, and the building of what a new or
// changed rating sends. Every malformed value is a usage error (exit 2) and nothing is sent.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/library_records.h"
#include "cli/command.h"
#include "support/result.h"
#include "ui/local_date.h"

namespace plovrin {

class App;

// A score as typed: "8.5", " 7,5 " (a decimal comma), "1e1". Not a number, NaN or infinite: usage
// error. The scale's range is the service's to judge.
Result<double> parseScore(std::string_view text);

// Passes a real calendar date written YYYY-MM-DD (2026-10-01); anything else is a usage error.
Status checkDate(std::string_view text);

using ui::localDate;

// The dimension a --dim names: its name ignoring case, or its id exactly (the name trimmed).
const api::Dimension* findDimension(const std::vector<api::Dimension>& dimensions, std::string_view name);

// "Story, Acting, Look"
std::string dimensionNames(const std::vector<api::Dimension>& dimensions);

// The --dim values as scores by dimension id. Every dimension of the scale must be scored; a
// dimension named twice keeps the later score. No values: no scores.
Result<std::map<std::string, double>> dimensionScores(const std::vector<std::string>& values,
                                                      const std::vector<api::Dimension>& dimensions);

// The parsed flags of one rating command.
struct ratingFlags {
  std::string score;              // the score flag, or the score argument of `rate`
  std::string date;               // --date
  std::string note;               // --note
  bool undated = false;           // --undated
  std::vector<std::string> dims;  // --dim, one value per occurrence

  // Set by the command before use: whether a score was given (an argument, or the score flag set
  // on the command line, even to an empty value) and whether --note was set.
  bool scoreGiven = false;
  bool noteGiven = false;

  // Adds the score flag under the given name (--score, --rate).
  void registerScore(cli::Command& command, const std::string& name, const std::string& help);
  // Adds --dim, --date, --undated and --note.
  void registerDetails(cli::Command& command);
  // Reads from the command line whether the score flag and --note were set.
  void readChanges(const cli::Command& command);
  // Whether --date or --undated was set on the command line.
  bool dateGiven(const cli::Command& command) const;

  // What can be checked without the topic: the score (when one is given), the shape of each
  // --dim, the date, and --date with --undated. Commands call it before the sign-in check.
  Status check() const;
  // check(), and for a change also that a new score and new --dim scores are not both given.
  Status checkChange() const;

  // A new rating against the scale's dimensions: the score (when given, or when no --dim is),
  // the dimension scores, the note ("-" reads stdin), and the date (today's when none is given,
  // none with --undated).
  Result<api::RatingInput> input(App& app, const std::vector<api::Dimension>& dimensions) const;

  // A changed rating: the current one with what the flags change. A new score makes it an overall
  // rating; new --dim scores replace all of the dimension scores.
  Result<api::RatingInput> merge(App& app, const api::Rating& current,
                                 const std::vector<api::Dimension>& dimensions) const;

 private:
  std::string scoreFlag_;
  // The date to send: none with --undated, the checked --date, else `otherwise`.
  Result<std::optional<std::string>> chosenDate(std::optional<std::string> otherwise) const;
};

}  // namespace plovrin
