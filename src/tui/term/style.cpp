/*
 * Turns text attributes and colors into SGR escape sequences that suit the terminal. A Palette
 * holds the two facts this depends on, the color depth and whether the background is dark;
 * detectPalette() finds them from the environment and the terminal. With it, Style::opening()
 * picks the light or dark side of each color and builds one sequence, and paint() puts that around
 * every non-empty line. An empty opening means no styling, and the text then passes through
 * unchanged.
 */
#include "tui/term/style.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tui/term/background.h"

namespace plovrin::tui::term {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestCubeIndex(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // Ties keep the lower level: 115 is 20 away from both 95 and 135 and becomes 95.
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// The squared distance is enough for comparing, and at most 3 * 255 * 255 it fits an int.
int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// COLORFGBG is "foreground;background" (rxvt and others), the background 0-6 or 8 being dark.
std::optional<bool> darkFromColorFgBg(const std::string& value) {
  // The last field is the background, also in values with three fields such as "15;default;0".
  const auto semicolon = value.rfind(';');
  if (semicolon == std::string::npos) return std::nullopt;
  const std::string background = value.substr(semicolon + 1);
  if (background.empty() || background.size() > 2) return std::nullopt;
  int number = 0;
  for (const char c : background) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > 15) return std::nullopt;
  return number <= 6 || number == 8;
}

void appendColor(std::string& sgr, const AdaptiveColor& color, const Palette& palette, bool foreground) {
  const auto rgb = parseHexColor(palette.darkBackground ? color.dark : color.light);
  // Leaves before the separator is added, so a color that cannot be used leaves no stray ';'
  // behind. Attributes such as bold are still written without color.
  if (!rgb || palette.depth == ColorDepth::none) return;
  if (!sgr.empty()) sgr += ';';
  if (palette.depth == ColorDepth::trueColor) {
    sgr += foreground ? "38;2;" : "48;2;";
    sgr += std::to_string(rgb->red) + ';' + std::to_string(rgb->green) + ';' + std::to_string(rgb->blue);
  } else {
    sgr += foreground ? "38;5;" : "48;5;";
    sgr += std::to_string(nearestAnsi256(*rgb));
  }
}

}  // namespace

ColorDepth colorDepthOf(const platform::Environment& env) {
  if (!env("NO_COLOR").empty() || env("TERM") == "dumb") return ColorDepth::none;
  const std::string colorTerm = env("COLORTERM");
  if (colorTerm == "truecolor" || colorTerm == "24bit") return ColorDepth::trueColor;
  return ColorDepth::ansi256;
}

Palette detectPalette(Terminal& terminal, const platform::Environment& env,
                      std::chrono::milliseconds timeout) {
  Palette palette{.depth = colorDepthOf(env)};
  // Without color the background makes no difference, so the terminal is not asked and no time is
  // spent waiting for its answer.
  if (palette.depth == ColorDepth::none) return palette;
  // The terminal's own answer goes before the environment variable. With neither, the palette
  // keeps its default.
  if (const auto background = terminal.queryBackground(timeout)) {
    palette.darkBackground = isDark(*background);
  } else if (const auto dark = darkFromColorFgBg(env("COLORFGBG"))) {
    palette.darkBackground = *dark;
  }
  return palette;
}

std::optional<Rgb> parseHexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::array<int, 3> channels{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = hexDigit(text[1 + 2 * i]);
    const int low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    // "#ff8000" gives 255, 128 and 0.
    channels[i] = high * 16 + low;
  }
  return Rgb{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
             static_cast<std::uint8_t>(channels[2])};
}

int nearestAnsi256(Rgb color) {
  const int r = color.red, g = color.green, b = color.blue;
  const int ri = nearestCubeIndex(r), gi = nearestCubeIndex(g), bi = nearestCubeIndex(b);
  const int cubeDistance = distance(r, g, b, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  // The grey ramp runs 8, 18, ..., 238 at 232..255.
  const int average = (r + g + b) / 3;
  // Adding 5 rounds to the nearest step: an average of 120 gives 11, which is grey 118. The clamp
  // keeps black at step 0 and white at step 23.
  const int greyIndex = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * greyIndex;
  // A tie goes to the cube. For 128, 128, 128 the cube's best is 135 while the ramp has 128
  // itself, so the result is 244.
  if (distance(r, g, b, grey, grey, grey) < cubeDistance) return 232 + greyIndex;
  // For 255, 135, 0 the indexes are 5, 2 and 0, which gives 16 + 180 + 12 = 208.
  return 16 + 36 * ri + 6 * gi + bi;
}

std::string Style::render(std::string_view text, const Palette& palette) const {
  return paint(text, opening(palette));
}

std::string Style::opening(const Palette& palette) const {
  std::string sgr;
  const auto attribute = [&](bool on, const char* code) {
    if (!on) return;
    if (!sgr.empty()) sgr += ';';
    sgr += code;
  };
  attribute(bold, "1");
  attribute(faint, "2");
  attribute(italic, "3");
  attribute(underline, "4");
  if (foreground) appendColor(sgr, *foreground, palette, true);
  if (background) appendColor(sgr, *background, palette, false);
  if (sgr.empty()) return {};
  return "\x1b[" + sgr + "m";
}

std::string Style::paint(std::string_view text, std::string_view opening) {
  if (opening.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + opening.size() + 4);
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Each line is opened and reset by itself, so no styling runs across a line break and a line
    // can be used without its neighbors. "a\n\nb" gets two styled pieces with two bare line breaks
    // between them.
    if (!line.empty()) {
      out += opening;
      out += line;
      out += "\x1b[0m";
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace plovrin::tui::term
