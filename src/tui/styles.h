// The eight text styles of the interactive mode, made once at start. Each one paints a text for
// the palette in use; without colour only brand, title and selected stay bold and the rest is
// plain, so that a frame under NO_COLOR carries no colour at all.
#pragma once

#include <string>
#include <string_view>

#include "tui/term/style.h"

namespace plovrin::tui {

class TextStyle {
 public:
  TextStyle() = default;
  TextStyle(const term::Style& style, const term::Palette& palette) : opening_(style.opening(palette)) {}

  std::string operator()(std::string_view text) const { return term::Style::paint(text, opening_); }

 private:
  std::string opening_;  // worked out once, as every frame paints with it
};

struct Styles {
  TextStyle brand;     // "Plovrin" in the path line
  TextStyle title;     // headings of screens
  TextStyle accent;    // errors, the unread mark
  TextStyle muted;     // counts, hints, help descriptions, separators
  TextStyle key;       // help keys
  TextStyle selected;  // the row under the cursor
  TextStyle filled;    // full and half score boxes
  TextStyle empty;     // empty score boxes
};

// With colour false the palette's depth is ignored: nothing is coloured.
Styles newStyles(bool color, term::Palette palette = {});

}  // namespace plovrin::tui
