// The judging rules on their own: dates, scores on scales and steps, weighted averages.
#include "sandbox/library/rules.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {
namespace {

// The century years show both sides of the leap rule: 2000 has a 29 February, 1900 does not. The
// rest fail on shape, such as a missing zero, slashes or a trailing time, or on a zero month or
// day.
TEST(Rules, DatesMustBeRealCalendarDays) {
  struct Case {
    const char* text;
    bool real;
  } cases[] = {
      {"2026-10-01", true},  {"2024-02-29", true},        {"2000-02-29", true},  {"1900-02-29", false},
      {"2026-02-29", false}, {"2026-04-31", false},       {"2026-1-05", false},  {"2026-01-5", false},
      {"26-01-05", false},   {"2026/01/05", false},       {"2026-00-10", false}, {"2026-01-00", false},
      {"", false},           {"2026-01-05T10:00", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDate(c.text), c.real) << c.text;
}

// 1-11 spans exactly ten and is the longest scale here that takes 2.5; 1-12 refuses it. 0.5 and
// 5.1 fail on 1-5 for their range, not their step.
TEST(Rules, ScalesOfUpToTenStepsTakeOneDecimal) {
  struct Case {
    Scale scale;
    double score;
    bool fits;
  } cases[] = {
      {{1, 10}, 7.5, true}, {{1, 10}, 7.3, true},  {{1, 10}, 7.25, false}, {{0, 10}, 0.1, true},
      {{1, 11}, 2.5, true}, {{1, 12}, 2.5, false}, {{0, 100}, 100, true},  {{0, 100}, 99.5, false},
      {{1, 5}, 0.5, false}, {{1, 5}, 5.1, false},  {{0, 2}, 1.5, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!scoreProblem(c.scale, c.score, "The score"), c.fits)
        << c.score << " on " << c.scale.min << "-" << c.scale.max;
  }
  EXPECT_EQ(scoreProblem({1, 10}, 11, "Story"), "Story must be between 1 and 10.");
}

// "#12 456" and "##12345" have a valid length and fail on a character; "#fff\n" fails because the
// line break makes it five long.
TEST(Rules, ColoursAreThreeOrSixHexDigits) {
  struct Case {
    const char* text;
    bool colour;
  } cases[] = {
      {"#c2410c", true}, {"#C2410C", true},   {"#fff", true},     {"#0A9", true},    {"c2410c", false},
      {"#c2410", false}, {"#c2410c0", false}, {"#ggg", false},    {"#", false},      {"", false},
      {"red", false},    {"#12 456", false},  {"##12345", false}, {"#fff\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHexColor(c.text), c.colour) << c.text;
}

TEST(Rules, TheWeightedAverageIsRoundedToOneDecimal) {
  EXPECT_EQ(weightedAverage({{8, 3}, {10, 4}, {9, 2}}), 9.1);
  // 33 / 4 is 8.25, and the half is rounded up to 8.3.
  EXPECT_EQ(weightedAverage({{9, 3}, {6, 1}}), 8.3);
  EXPECT_EQ(weightedAverage({{7, 1}}), 7);
}

}  // namespace
}  // namespace plovrin::sandbox
