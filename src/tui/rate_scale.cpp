/*
 * Moves a score along the grid of a scale and turns typed text into a score, or into nothing when
 * it breaks the scale's rules. Stepping, reading and the hint all depend on isLong(), and hint()
 * puts the rules of parseTyped() in words, so the two have to change together. Nothing is kept
 * between calls.
 */
#include "tui/rate_scale.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace plovrin::tui {

namespace {
// Keeps a score that sits on the grid up to rounding from counting as between two points.
constexpr double kGridSlack = 0.000000001;
}  // namespace

std::optional<double> RateScale::stepFrom(std::optional<double> current, bool up) const {
  if (!current) {
    if (up) return static_cast<double>(min);
    return std::nullopt;
  }
  const double by = step();
  // The grid counts from 0. From 7.9 with a step of 0.5, up takes floor(15.8) = 15, so 7.5 + 0.5 =
  // 8; down takes ceil(15.8) = 16, so 8 - 0.5 = 7.5.
  const double next =
      up ? std::floor(*current / by + kGridSlack) * by + by : std::ceil(*current / by - kGridSlack) * by - by;
  return std::clamp(next, static_cast<double>(min), static_cast<double>(max));
}

std::optional<double> RateScale::parseTyped(std::string_view typed) const {
  const auto point = typed.find('.');
  const std::string_view whole = typed.substr(0, point);
  // A second point ends up in the decimals and fails the digit check: "7.9." splits into "7" and
  // "9.".
  const std::string_view decimals = point == std::string_view::npos ? "" : typed.substr(point + 1);
  const auto digitsOnly = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digitsOnly(whole) || !digitsOnly(decimals) || (whole.empty() && decimals.empty())) return std::nullopt;
  if (whole.size() > 9) return std::nullopt;  // far beyond any scale, and beyond exact doubles soon after
  if (point != std::string_view::npos && (isLong() || decimals.size() > 1)) return std::nullopt;
  double number = 0;
  for (char c : whole) number = number * 10 + (c - '0');
  if (!decimals.empty()) number += (decimals[0] - '0') / 10.0;
  if (number < min || number > max) return std::nullopt;
  return number;
}

std::string RateScale::hint() const {
  if (isLong()) return fmt::format("A whole number from {} to {}.", min, max);
  return fmt::format("A score from {} to {}, with one decimal at most (like 7.9).", min, max);
}

}  // namespace plovrin::tui
