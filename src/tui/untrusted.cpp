/*
 * Makes text visible through ui::visibleText, which lets line breaks and tabs pass, so shownLine()
 * replaces those itself.
 */
#include "tui/untrusted.h"

#include "ui/visible_text.h"

namespace plovrin::tui {

std::string shownText(std::string_view untrusted) { return ui::visibleText(untrusted); }

std::string shownLine(std::string_view untrusted) {
  std::string line = ui::visibleText(untrusted);
  for (char& c : line) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return line;
}

}  // namespace plovrin::tui
