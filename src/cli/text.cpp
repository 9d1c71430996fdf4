/*
 * Writes strings and characters as quoted literals with Go's escapes, measures how far apart two
 * words are, and lower-cases or trims text. Both quoting functions share one table of ASCII
 * escapes; the one for strings also keeps valid UTF-8 sequences whole. The distance ignores ASCII
 * case by lower-casing copies of both words first. Nothing here keeps state between calls.
 */
#include "cli/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "cli/command.h"

namespace plovrin::cli {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes there are not one.
size_t utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length = 0;
  unsigned int min = 0;
  unsigned int code = 0;
  // C0 and C1 are left out as they could only start overlong forms, and F5 upwards would pass
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9, é.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800) and surrogates.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The escape Go uses for an ASCII byte inside quotes, or "" when it stands as itself.
std::string escapeAscii(char c, char quote) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  // Only the quote in use is escaped, so ' stays bare in a string and " in a character.
  if (c == quote) return std::string("\\") + c;
  auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) return fmt::format("\\x{:02x}", u);
  return "";
}

}  // namespace

std::string goQuote(std::string_view text) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size();) {
    auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      std::string escape = escapeAscii(text[i], '"');
      quoted += escape.empty() ? std::string(1, text[i]) : escape;
      ++i;
    } else if (size_t length = utf8Length(text, i)) {
      quoted.append(text.substr(i, length));
      i += length;
    } else {
      // Moves on by one byte only, so a valid sequence right after a bad byte is still found.
      quoted += fmt::format("\\x{:02x}", u);
      ++i;
    }
  }
  return quoted + "\"";
}

std::string goQuoteChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // A single byte this high is never a whole UTF-8 character.
  if (u >= 0x80) return fmt::format("'\\x{:02x}'", u);
  std::string escape = escapeAscii(c, '\'');
  return "'" + (escape.empty() ? std::string(1, c) : escape) + "'";
}

int levenshtein(std::string_view a, std::string_view b) {
  std::string s = toLowerAscii(a);
  std::string t = toLowerAscii(b);
  // One row is enough: before step i, row[j] is the distance from the first i - 1 characters of s
  // to the first j of t. `diagonal` saves the value that the step overwrites. "lst" and "list"
  // give 1.
  std::vector<int> row(t.size() + 1);
  for (size_t j = 0; j <= t.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= s.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= t.size(); ++j) {
      int above = row[j];
      int substitution = diagonal + (s[i - 1] == t[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[t.size()];
}

std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string trimRight(std::string_view text) {
  // Finds nothing in empty or all-blank text, which gives "".
  size_t end = text.find_last_not_of(" \t\r\n\v\f");
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace plovrin::cli
