#include "sandbox/store/text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <optional>

namespace plovrin::sandbox {

namespace {

std::string mapped(std::string_view text, int options) {
  std::string input(text);
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(input.data()),
                                         static_cast<utf8proc_ssize_t>(input.size()), &out,
                                         static_cast<utf8proc_option_t>(options));
  if (length < 0) {
    // Not UTF-8: fold what can be folded byte by byte.
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(length));
  std::free(out);
  return result;
}

// ASCII text has nothing that normalising, ignoring or stripping marks would change, and folds
// case letter by letter: the same text as utf8proc gives, without a pass of it (the name index
// maps every topic's name when the sandbox starts).
std::optional<std::string> asciiFolded(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string folded(std::string_view text) {
  if (auto ascii = asciiFolded(text)) return *ascii;
  return mapped(text,
                UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE);
}

std::string sortKey(std::string_view name) {
  if (auto ascii = asciiFolded(name)) return *ascii;
  return mapped(name, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD |
                          UTF8PROC_STRIPMARK | UTF8PROC_IGNORE);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  return folded(text).find(folded(part)) != std::string::npos;
}

std::string trimmed(std::string_view text) {
  const char* blanks = " \t\r\n\f\v";
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(blanks);
  return std::string(text.substr(start, end - start + 1));
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace plovrin::sandbox
