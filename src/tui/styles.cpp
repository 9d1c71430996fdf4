#include "tui/styles.h"

namespace plovrin::tui {

Styles newStyles(bool color, term::Palette palette) {
  // Made here rather than as globals: nothing of the interactive mode runs at the program's start.
  const term::AdaptiveColor brandColor{"#cc6246", "#e07a5f"};
  const term::AdaptiveColor mutedColor{"#6f6a64", "#9b958e"};
  const term::AdaptiveColor emptyBoxColor{"#c9c3bc", "#5a5550"};
  if (!color) palette.depth = term::ColorDepth::none;
  const term::Style bold{.bold = true};
  const term::Style plain{};
  auto colored = [&](term::Style withColor) { return TextStyle(color ? withColor : plain, palette); };
  return Styles{
      .brand = TextStyle(term::Style{.bold = true, .foreground = brandColor}, palette),
      .title = TextStyle(bold, palette),
      .accent = colored({.foreground = brandColor}),
      .muted = colored({.foreground = mutedColor}),
      // Bold keys only where colour sets them apart from the descriptions anyway.
      .key = colored({.bold = true, .foreground = mutedColor}),
      .selected = TextStyle(term::Style{.bold = true, .foreground = brandColor}, palette),
      .filled = colored({.foreground = brandColor}),
      .empty = colored({.foreground = emptyBoxColor}),
  };
}

}  // namespace plovrin::tui
