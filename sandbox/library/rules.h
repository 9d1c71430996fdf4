// What the service accepts: the words of its vocabularies, real dates, and scores that fit a
// category's scale and its step. These are the judgements the program leaves to the service.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovrin::sandbox {

using Words = std::vector<std::string_view>;

extern const Words kStatuses;           // planned, in_progress, finished, paused, dropped
extern const Words kProgressUnits;      // episode, page, chapter, hour, percent, item
extern const Words kKinds;              // book, movie, tv, game, music, podcast, app, other
extern const Words kOwnVisibilities;    // private, friends, unlisted, everyone
extern const Words kSpaceVisibilities;  // space_members, unlisted, everyone
extern const Words kNoteVisibilities;   // private, topic

bool isOneOf(std::string_view word, const Words& words);

// "a, b or c", for messages.
std::string listed(const Words& words);

// Whether the text is a real calendar date written as YYYY-MM-DD.
bool isDate(std::string_view text);

// Whether the text is a colour written as #rgb or #rrggbb, in either case.
bool isHexColor(std::string_view text);

// A category's rating scale: from 0 or 1 up to 2..100.
struct Scale {
  int min = 1;
  int max = 10;

  // Scales of up to ten steps take one decimal (7.5); longer ones whole numbers.
  bool takesDecimals() const { return max - min <= 10; }
};

// Why a score does not fit the scale, or nothing when it does. `what` names the score in the
// message ("The score", "Story").
std::optional<std::string> scoreProblem(const Scale& scale, double score, std::string_view what);

struct WeightedScore {
  double score;
  int weight;
};

// The weighted average of dimension scores, to one decimal: the overall score of a rating
// scored by dimensions.
double weightedAverage(const std::vector<WeightedScore>& scores);

}  // namespace plovrin::sandbox
