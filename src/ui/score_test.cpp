#include "ui/score.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plovrin::ui {
namespace {

TEST(Score, Boxes) {
  const struct {
    int min, max;
    double score;
    const char* boxes;
  } cases[] = {
      {1, 10, 7.5, "■■■■■■■◧□□"},
      {1, 10, 7.25, "■■■■■■■◧□□"},  // 14.5 half boxes round away from zero
      {1, 10, 7.24, "■■■■■■■□□□"},
      {1, 10, 0, "□□□□□□□□□□"},
      {1, 10, 11, "■■■■■■■■■■"},
      {1, 10, NAN, "□□□□□□□□□□"},
      {1, 5, 3.2, "■■■□□"},
      {0, 5, 2, "■■■□□□"},  // six steps: the position is the score plus one
      {0, 100, 85, "■■■■■■■■◧□"},
      {0, 100, 0, "□□□□□□□□□□"},
      {-5, 5, 0, "■■■■■□□□□□"},  // eleven steps: ten boxes
      {5, 5, 3, ""},
      {10, 1, 3, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Boxes(c.min, c.max, c.score), c.boxes) << c.min << ".." << c.max << " " << c.score;
  }
}

TEST(Score, ValueAndScore) {
  const struct {
    int min, max;
    double score;
    const char* value;
    const char* shown;
  } cases[] = {
      {1, 10, 7.5, "7.5", "■■■■■■■◧□□ 7.5/10"},
      {1, 10, 8, "8.0", "■■■■■■■■□□ 8.0/10"},
      {0, 10, 8, "8", "■■■■■■■■□□ 8/10"},  // eleven steps: no decimals
      {0, 100, 85, "85", "■■■■■■■■◧□ 85/100"},
      {0, 100, 84.6, "85", "■■■■■■■■◧□ 85/100"},
      // Formatting rounds the exact value, a tie to even, while the boxes round halves up.
      {0, 100, 84.5, "84", "■■■■■■■■◧□ 84/100"},
      {1, 10, 7.25, "7.2", "■■■■■■■◧□□ 7.2/10"},
      {3, 3, 3.25, "3.2", "3.2"},  // no scale: the value only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.min, c.max, c.score), c.value) << c.min << ".." << c.max << " " << c.score;
    EXPECT_EQ(Score(c.min, c.max, c.score), c.shown) << c.min << ".." << c.max << " " << c.score;
  }
}

}  // namespace
}  // namespace plovrin::ui
