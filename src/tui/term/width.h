// Text as a terminal shows it: widths in cells and lines cut to a width. Wide characters take
// two cells and combining marks none (the widths of support/unicode.h); SGR sequences (colours,
// bold...) take none and are kept; any other escape sequence, and control characters other than
// tab, are dropped, so that a line can never move the cursor or change the terminal's state. A
// tab moves to the next multiple of 8 cells; an invalid byte shows as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plovrin::tui::term {

// Cells the line takes.
std::size_t visibleWidth(std::string_view line);

// The line cut to at most `width` cells, never inside a wide character. Every SGR sequence is
// kept, those after the cut too, so that styling that ends after the cut still ends.
std::string truncateToWidth(std::string_view line, std::size_t width);

// The text without escape sequences: what a test compares when colours do not matter.
std::string stripEscapes(std::string_view text);

// One line laid out for the screen: its bytes (safe to write as they are), the cells they fill,
// and whether they hold any SGR sequence.
struct LaidOutLine {
  std::string bytes;
  std::size_t width = 0;
  bool styled = false;
};

// Lays out a line cut to `width`. `sgrState` carries the SGR sequences in effect from one line
// to the next: it is put in front of the line, and updated with the line's own sequences (a
// reset clears it), so that each line can be drawn on its own and still look the same.
LaidOutLine layoutLine(std::string_view line, std::size_t width, std::string& sgrState);

}  // namespace plovrin::tui::term
