// Case folding and character widths from utf8proc; unicode_windows.cpp answers the same from
// tables generated out of utf8proc, as no build of it exists for Windows.

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "support/unicode.h"

namespace plovrin {

std::string foldCase(std::string_view text) {
  if (text.empty()) return {};
  constexpr auto kOptions =
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE);
  const auto fold = [&](std::string_view valid, std::string& out) {
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t size =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                     static_cast<utf8proc_ssize_t>(valid.size()), &folded, kOptions);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
    if (size < 0) return false;
    out.assign(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(size));
    return true;
  };
  std::string out;
  if (fold(text, out)) return out;
  // utf8proc refuses invalid UTF-8: fold the text with its bad bytes replaced instead.
  const std::string valid = toValidUtf8(text);
  if (fold(valid, out)) return out;
  return valid;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    const int columns = rune.valid ? utf8proc_charwidth(static_cast<utf8proc_int32_t>(rune.value)) : 1;
    if (columns > 0) width += static_cast<std::size_t>(columns);
    at += rune.size;
  }
  return width;
}

}  // namespace plovrin
