/*
 * Prepares short texts for output. firstLine() and oneLine() clean their input first and call
 * shorten() last, so that white space they drop does not count towards the limit.
 */
#include "ui/text.h"

#include <fmt/format.h>

#include "support/unicode.h"

namespace plovrin::ui {

namespace {

// The text, or its first limit-3 characters and "..." when it is longer than limit.
std::string shorten(std::string_view text, std::size_t limit) {
  // The limit must be at least 3, because the subtraction below is unsigned. With a limit of 60, a
  // text of 61 characters becomes 57 and the three dots.
  if (charCount(text) <= limit) return std::string(text);
  std::string out(firstChars(text, limit - 3));
  out += "...";
  return out;
}

// Runs of white space made one blank, ends trimmed.
std::string collapseSpace(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    if (isSpace(rune.value)) {
      gap = true;
    } else {
      // The blank is written only once another character follows, so white space at either end
      // leaves none: "  a  b " becomes "a b".
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(text.substr(at, rune.size));
    }
    at += rune.size;
  }
  return out;
}

}  // namespace

std::string orNone(std::string_view text) { return isBlank(text) ? "-" : std::string(text); }

std::string orNone(const std::optional<std::string>& text) { return text ? orNone(*text) : "-"; }

std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
  for (const auto text : texts) {
    if (!text.empty()) return std::string(text);
  }
  return {};
}

std::string firstLine(std::string_view text) {
  // Trimming first also skips leading empty lines: "\n\nfirst\nsecond" gives "first".
  std::string_view line = trimSpace(text);
  if (const auto end = line.find('\n'); end != line.npos) {
    // Trimmed again so that the "\r" of a "\r\n" line break never reaches the terminal.
    line = trimSpace(line.substr(0, end));
  }
  return shorten(line, 60);
}

std::string firstLine(const std::optional<std::string>& text) {
  return text ? firstLine(*text) : std::string();
}

std::string oneLine(std::span<const std::string_view> texts) {
  std::string joined;
  for (const auto text : texts) {
    const std::string part = collapseSpace(text);
    // Skipped before the separator is added, so an empty part leaves no stray ": ".
    if (part.empty()) continue;
    if (!joined.empty()) joined += ": ";
    joined += part;
  }
  return shorten(joined, 90);
}

std::string count(std::int64_t number, std::string_view noun) {
  // Only exactly 1 is singular; 0 and -1 take the "s".
  if (number == 1) return fmt::format("1 {}", noun);
  return fmt::format("{} {}s", number, noun);
}

std::string plural(std::string_view noun) {
  if (noun.ends_with('y')) return fmt::format("{}ies", noun.substr(0, noun.size() - 1));
  if (noun.ends_with('s')) return fmt::format("{}es", noun);
  return fmt::format("{}s", noun);
}

}  // namespace plovrin::ui
