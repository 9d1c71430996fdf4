// The arithmetic of a rating scale as the rate screen moves on it: a scale of more than ten steps
// (0-10, 0-100) moves by whole numbers, a shorter one (1-5, 1-10) by halves and takes one
// decimal; typed text is read against the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plovrin::tui {

struct RateScale {
  int min = 0;
  int max = 0;

  bool isLong() const { return max - min + 1 > 10; }
  double step() const { return isLong() ? 1.0 : 0.5; }

  // One step up or down from the score, kept within the scale: a score on the step grid moves a
  // whole step, one between grid points goes to the next grid point that way. With no score, up
  // gives the lowest score and down leaves none.
  std::optional<double> stepFrom(std::optional<double> current, bool up) const;

  // The typed text as a score, when it is one on this scale: a decimal number within min..max,
  // with at most one decimal on a short scale and none (not even a point) on a long one.
  std::optional<double> parseTyped(std::string_view typed) const;

  // What parseTyped accepts, in words.
  std::string hint() const;
};

}  // namespace plovrin::tui
