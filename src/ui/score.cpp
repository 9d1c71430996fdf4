/*
 * Draws a score as boxes and as a number, with isWide() choosing the form of both so that they
 * agree on the scale.
 */
#include "ui/score.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plovrin::ui {

namespace {

constexpr std::string_view kFullBox = "■";
constexpr std::string_view kHalfBox = "◧";
constexpr std::string_view kEmptyBox = "□";

// Scales of more than ten steps are drawn with ten boxes and shown without decimals.
bool isWide(int min, int max) { return min < max && std::int64_t{max} - min + 1 > 10; }

}  // namespace

std::string Boxes(int min, int max, double score) {
  if (min >= max) return {};
  // Widened before subtracting, since the distance between two ints may not fit an int.
  const std::int64_t steps = std::int64_t{max} - min + 1;
  const int boxes = isWide(min, max) ? 10 : static_cast<int>(steps);
  // The position is in boxes. On 0..100 a score of 85 gives 8.5, so 17 halves: 8 full boxes and a
  // half. On a narrow scale min itself fills one box.
  double position =
      isWide(min, max) ? (score - min) / (static_cast<double>(max) - min) * 10 : score - (min - 1.0);
  // clamp would let a NaN through, and converting that to int is undefined.
  if (std::isnan(position)) position = 0;
  position = std::clamp(position, 0.0, static_cast<double>(boxes));
  // std::round takes halves away from zero.
  const int halves = static_cast<int>(std::round(position * 2));
  const int full = halves / 2;
  const int half = halves % 2;
  std::string out;
  out.reserve(static_cast<std::size_t>(boxes) * kFullBox.size());
  for (int i = 0; i < full; ++i) out += kFullBox;
  if (half) out += kHalfBox;
  for (int i = full + half; i < boxes; ++i) out += kEmptyBox;
  return out;
}

std::string Value(int min, int max, double score) {
  return isWide(min, max) ? fmt::format("{:.0f}", score) : fmt::format("{:.1f}", score);
}

std::string Score(int min, int max, double score) {
  if (min >= max) return Value(min, max, score);
  return fmt::format("{} {}/{}", Boxes(min, max, score), Value(min, max, score), max);
}

}  // namespace plovrin::ui
