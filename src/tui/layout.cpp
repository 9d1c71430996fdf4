/*
 * Lays out text for the screens: wrapping, cutting, fixed columns, the scrolling list and the
 * score boxes. wrap() measures display width, whereas columns() counts characters. Both wrap() and
 * window() hold two cells back from the terminal's width and leave lines uncut while that width is
 * unknown. The helpers that split text return views into it, so the text must outlive their
 * result.
 */
#include "tui/layout.h"

#include <algorithm>

#include "support/unicode.h"
#include "tui/term/width.h"
#include "ui/score.h"

namespace plovrin::tui {

std::string loadingOrFailed(const Env& env, bool failed) {
  return env.styles.muted(failed ? "Could not load this. Press esc and try again." : "Loading…");
}

namespace {

// There is one more line than there are line breaks: empty text gives one empty line, and "a\n"
// gives "a" and an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Steps by whole runes, so that a space of several bytes also separates words and no character is
// split.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isSpace(decodeRune(line, at).value)) at += decodeRune(line, at).size;
    const std::size_t start = at;
    while (at < line.size() && !isSpace(decodeRune(line, at).value)) at += decodeRune(line, at).size;
    if (at > start) found.push_back(line.substr(start, at - start));
  }
  return found;
}

// Appends one paragraph's lines, breaking a word that is wider than a whole line.
void wrapParagraph(std::string_view paragraph, std::size_t width, std::vector<std::string>& out) {
  std::string line;
  std::size_t lineWidth = 0;
  auto flush = [&] {
    out.push_back(std::move(line));
    // A moved-from string has an unspecified value, so it is cleared before it is filled again.
    line.clear();
    lineWidth = 0;
  };
  for (std::string_view word : words(paragraph)) {
    const std::size_t wordWidth = displayWidth(word);
    // The 1 is the space before the word: at width 10, "hello world" needs 5 + 1 + 5 = 11, so
    // "world" starts a new line.
    if (lineWidth > 0 && lineWidth + 1 + wordWidth > width) flush();
    if (lineWidth > 0) {
      line += ' ';
      ++lineWidth;
    }
    for (std::size_t at = 0; at < word.size();) {
      const Rune rune = decodeRune(word, at);
      const std::string_view glyph = word.substr(at, rune.size);
      const std::size_t glyphWidth = displayWidth(glyph);
      // Breaks inside a word only when it is wider than a line: 25 narrow characters at width 10
      // become pieces of 10, 10 and 5. The test for a non-empty line lets a glyph wider than the
      // whole line still be placed, without an empty line before it.
      if (lineWidth > 0 && lineWidth + glyphWidth > width) flush();
      line += glyph;
      lineWidth += glyphWidth;
      at += rune.size;
    }
  }
  // An empty paragraph adds a blank line, which keeps the gaps between paragraphs, and the very
  // first paragraph adds a line even if it has no words.
  if (!line.empty() || out.empty() || paragraph.empty()) flush();
}

}  // namespace

std::string wrap(const Env& env, std::string_view text) {
  if (env.width < 1) return std::string(text);
  const std::size_t width = static_cast<std::size_t>(std::max(env.width - 2, 1));
  std::vector<std::string> lines;
  for (std::string_view paragraph : splitLines(trimSpace(text))) wrapParagraph(paragraph, width, lines);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
    const std::size_t used = displayWidth(lines[i]);
    // Pads each line to the full width, so that the wrapped text forms an even block.
    if (used < width) out.append(width - used, ' ');
  }
  return out;
}

std::string firstLines(std::string_view text, std::size_t n) {
  const auto lines = splitLines(trimSpace(text));
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < n; ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  // The mark comes on top of the n lines, and with n = 0 it stands alone without a line break
  // before it.
  if (lines.size() > n) out += (n > 0 ? "\n…" : "…");
  return out;
}

std::string columns(std::string_view text, std::size_t w) {
  const std::size_t count = charCount(text);
  if (count <= w) return std::string(text) + std::string(w - count, ' ');
  if (w == 0) return {};
  // The mark takes the last place of the column: "abcdef" with w = 4 becomes "abc…".
  return std::string(firstChars(text, w - 1)) + "…";
}

std::string window(const Env& env, std::size_t count, int cursor,
                   const std::function<std::string(std::size_t)>& rowAt) {
  const int height = env.rows();
  // Scrolls just far enough to keep the cursor on the last visible row: with 15 rows, cursor 14
  // still starts at 0, and cursor 20 starts at 6 and shows rows 6 to 20.
  const int first = cursor < height ? 0 : cursor - height + 1;
  const int last = std::min<int>(first + height, static_cast<int>(count));
  std::string out;
  for (int i = first; i < last; ++i) {
    // A row may hold more than one line (a note's "…"); each is cut on its own.
    const std::string drawn = rowAt(static_cast<std::size_t>(i));
    const auto lines = splitLines(drawn);
    std::string row;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (l > 0) row += '\n';
      // The two cells held back are those of the "› " or the blanks put before the row.
      row += env.width > 2 ? term::truncateToWidth(lines[l], static_cast<std::size_t>(env.width - 2))
                           : std::string(lines[l]);
    }
    if (i > first) out += '\n';
    out += i == cursor ? env.styles.selected("› ") + env.styles.selected(row) : "  " + row;
  }
  return out;
}

std::string window(const Env& env, const std::vector<std::string>& rows, int cursor) {
  return window(env, rows.size(), cursor, [&rows](std::size_t i) { return rows[i]; });
}

std::string boxes(const Env& env, std::optional<double> score, int min, int max) {
  if (!score) return env.styles.empty(ui::Boxes(min, max, 0)) + " " + env.styles.muted("not rated");
  const std::string drawn = ui::Boxes(min, max, *score);
  // Everything up to the last box that is not empty is filled, the rest empty.
  std::size_t filledEnd = 0;
  for (std::size_t at = 0; at < drawn.size();) {
    const Rune rune = decodeRune(drawn, at);
    at += rune.size;
    // The end is stored after the rune's last byte, so the cut below falls between characters:
    // "■■□□□" gives 6, as each box takes three bytes. Any other glyph than the empty box counts as
    // filled.
    if (rune.value != U'□') filledEnd = at;
  }
  std::string out;
  if (filledEnd > 0) out += env.styles.filled(drawn.substr(0, filledEnd));
  if (filledEnd < drawn.size()) out += env.styles.empty(drawn.substr(filledEnd));
  return out + " " + ui::Value(min, max, *score);
}

}  // namespace plovrin::tui
