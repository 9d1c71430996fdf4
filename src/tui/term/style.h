// Styles: text attributes and colours written as SGR sequences. A colour is given twice, for a
// light and for a dark background, and the Palette says which applies and how colours can be
// written: as true colour where COLORTERM says "truecolor" or "24bit", else as the nearest of the
// 256 xterm colours, and not at all where NO_COLOR is set (or TERM is "dumb"). Without colour the
// attributes (bold, faint, italic, underline) stay: they carry meaning (a selected row) and do
// not depend on the terminal's colours.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tui/term/terminal.h"

namespace plovrin::tui::term {

enum class ColorDepth { none, ansi256, trueColor };

struct Palette {
  ColorDepth depth = ColorDepth::ansi256;
  bool darkBackground = true;
};

// From the environment alone: NO_COLOR, TERM and COLORTERM.
ColorDepth colorDepthOf(const platform::Environment& env);

// The depth, and the background: asked of the terminal (answered within `timeout`, else
// COLORFGBG, else dark). Without colour the terminal is not asked at all.
Palette detectPalette(Terminal& terminal, const platform::Environment& env,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(150));

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// "#cc6246"; nothing for any other form.
std::optional<Rgb> parseHexColor(std::string_view text);

// The index of the nearest colour of the 6x6x6 cube and the grey ramp (16..255).
int nearestAnsi256(Rgb color);

// A colour for each kind of background, as "#rrggbb".
struct AdaptiveColor {
  std::string light;
  std::string dark;
};

struct Style {
  bool bold = false;
  bool faint = false;
  bool italic = false;
  bool underline = false;
  std::optional<AdaptiveColor> foreground;
  std::optional<AdaptiveColor> background;

  // The text with this style: each line opened with the style's SGR and closed with a reset,
  // so that lines can be drawn apart. A plain style gives the text unchanged.
  std::string render(std::string_view text, const Palette& palette) const;

  // The SGR sequence that opens this style on the palette; empty for a plain style. Worked out
  // once, it paints any number of texts without parsing colours again.
  std::string opening(const Palette& palette) const;
  // The text painted with an opening from opening(), as render() paints it.
  static std::string paint(std::string_view text, std::string_view opening);
};

}  // namespace plovrin::tui::term
