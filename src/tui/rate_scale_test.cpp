// The step and typed-score arithmetic of the rate screen on the scales people use.
#include "tui/rate_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace plovrin::tui {
namespace {

struct StepCase {
  int min, max;
  std::optional<double> from;
  bool up;
  std::optional<double> want;
};

TEST(RateScale, StepsByHalvesOnShortScalesAndByOnesOnLongOnes) {
  const std::vector<StepCase> cases = {
      {1, 10, std::nullopt, true, 1},  // the first step up fills the lowest box
      {1, 10, std::nullopt, false, std::nullopt},
      {1, 10, 1, true, 1.5},
      {1, 10, 1, false, 1},   // not below the scale
      {1, 10, 10, true, 10},  // not above it
      {1, 10, 7.9, true, 8},  // off the grid: to the next point that way
      {1, 10, 7.9, false, 7.5},
      {1, 10, 7.5, true, 8},
      {1, 10, 7.5, false, 7},
      {1, 5, 4.5, true, 5},
      {1, 5, 1.2, false, 1},
      {0, 10, std::nullopt, true, 0},  // eleven steps: a long scale
      {0, 10, 7, true, 8},
      {0, 10, 0, false, 0},
      {0, 100, std::nullopt, true, 0},
      {0, 100, 0, true, 1},
      {0, 100, 99, true, 100},
      {0, 100, 100, true, 100},
      {0, 100, 42.4, false, 42},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ((RateScale{c.min, c.max}.stepFrom(c.from, c.up)), c.want)
        << c.min << "-" << c.max << " from " << c.from.value_or(-1) << (c.up ? " up" : " down");
  }
}

TEST(RateScale, ReadsTypedScoresByTheScalesRules) {
  struct Case {
    int min, max;
    const char* typed;
    std::optional<double> want;
  };
  const std::vector<Case> cases = {
      {1, 10, "7.9", 7.9},
      {1, 10, "7.", 7},
      {1, 10, "10", 10},
      {1, 10, ".5", std::nullopt},  // below 1
      {1, 10, "1", 1},
      {1, 10, "12", std::nullopt},
      {1, 10, "7.95", std::nullopt},
      {1, 10, "7.9.", std::nullopt},
      {1, 10, ".", std::nullopt},
      {1, 10, "", std::nullopt},
      {0, 10, "7.5", std::nullopt},
      {0, 10, "7", 7},
      {0, 100, "70.", std::nullopt},
      {0, 100, "100", 100},
      {0, 100, "101", std::nullopt},
      {1, 5, "0", std::nullopt},
      {1, 5, "4.5", 4.5},
      {0, 100, "99999", std::nullopt},
      {1, 10, "1e1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((RateScale{c.min, c.max}.parseTyped(c.typed)), c.want)
        << c.min << "-" << c.max << " " << c.typed;
  }
}

TEST(RateScale, HintSaysWhatTheScaleTakes) {
  EXPECT_EQ((RateScale{0, 10}.hint()), "A whole number from 0 to 10.");
  EXPECT_EQ((RateScale{1, 10}.hint()), "A score from 1 to 10, with one decimal at most (like 7.9).");
}

}  // namespace
}  // namespace plovrin::tui
