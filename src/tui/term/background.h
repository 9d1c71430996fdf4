// The terminal's answers to the questions asked at start: the background colour (OSC 11) and,
// asked right after it, the device attributes (DA1), which every terminal answers. The second
// answer coming first, or alone, means the first question will not be answered: no need to wait
// out the timeout. scanReplies() takes the answers out of the bytes read meanwhile and keeps the
// rest (keys the user typed) in order.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tui/term/terminal.h"

namespace plovrin::tui::term {

// What to write to ask both questions.
inline constexpr std::string_view kBackgroundQuestion = "\x1b]11;?\x07\x1b[c";

struct TerminalReplies {
  std::optional<RgbLevels> background;
  bool attributesSeen = false;  // no further answer is coming
  std::string rest;             // the other bytes
};

TerminalReplies scanReplies(std::string_view bytes);

// An X11 colour as terminals give it: "rgb:RRRR/GGGG/BBBB" (1 to 4 hex digits each) or "#RRGGBB".
std::optional<RgbLevels> parseColorValue(std::string_view value);

// Dark when the colour's relative luminance is below one half.
bool isDark(const RgbLevels& color);

}  // namespace plovrin::tui::term
