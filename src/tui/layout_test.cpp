// The layout helpers: the sizes they take from the terminal, the list window around the cursor,
// columns, shortened texts and score boxes, with colour and without.
#include "tui/layout.h"

#include <gtest/gtest.h>

#include "tui/term/width.h"

namespace plovrin::tui {
namespace {

// Colour is off unless a test asks for it, but the selected row stays bold even then, so the tests
// of window() strip the escapes before comparing.
Env sized(int width, int height, bool color = false) {
  Env env;
  env.width = width;
  env.height = height;
  env.styles = newStyles(color, {term::ColorDepth::trueColor, true});
  return env;
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i) rows.push_back("row " + std::to_string(i));
  return rows;
}

// A text without a newline gives one line, and a final newline gives an empty last one. At the
// last line `end` is npos, and substr() cuts the oversized count down to the rest of the text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (true) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) return lines;
    at = end + 1;
  }
}

TEST(Layout, SizesFollowTheTerminalWithinBounds) {
  struct Case {
    int width, height, nameWidth, rows;
  } cases[] = {
      {0, 0, 32, 15},    // before the first size message
      {50, 30, 26, 21},  //
      {30, 10, 12, 2},   //
      {20, 11, 12, 2},   //
      {56, 24, 32, 15},  //
      {200, 60, 32, 51},
  };
  // The expected name width is the terminal's width less 24, held between 12 and 32: 50 gives 26,
  // while 30 would give 6 and is raised to 12. The rows are the height less 9 and at least 2, so
  // 30 gives 21.
  for (const auto& c : cases) {
    const Env env = sized(c.width, c.height);
    EXPECT_EQ(env.nameWidth(), c.nameWidth) << c.width;
    EXPECT_EQ(env.rows(), c.rows) << c.height;
  }
}

TEST(Layout, WindowFollowsTheCursor) {
  const Env env = sized(80, 30);
  // A height of 30 leaves 21 rows, so with the cursor on row 40 at the bottom the window starts at
  // 40 - 21 + 1 = 20.
  auto lines = linesOf(term::stripEscapes(window(env, numbered(60), 40)));
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.front(), "  row 20");
  EXPECT_EQ(lines.back(), "› row 40");

  lines = linesOf(term::stripEscapes(window(env, numbered(5), 1)));
  EXPECT_EQ(lines, (std::vector<std::string>{"  row 0", "› row 1", "  row 2", "  row 3", "  row 4"}));
  // A cursor outside the list marks nothing.
  EXPECT_EQ(term::stripEscapes(window(env, numbered(2), -1)), "  row 0\n  row 1");
  // Before the size is known, 15 rows.
  EXPECT_EQ(linesOf(window(sized(0, 0), numbered(60), 0)).size(), 15u);
}

TEST(Layout, WindowCutsRowsToTheTerminalWidth) {
  // The marker takes 2 of the 10 cells, which leaves 8 for the row; the cut leaves no "…".
  const Env env = sized(10, 30);
  EXPECT_EQ(term::stripEscapes(window(env, {"abcdefghijkl", "xy"}, 1)), "  abcdefgh\n› xy");
}

TEST(Layout, ColumnsCountCharacters) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* want;
  } cases[] = {
      {"Lawrence Ara", 8, "Lawrenc…"},    {"Dune", 8, "Dune    "},
      {"exactly8", 8, "exactly8"},        {"été à Nîmes", 6, "été à…"},
      {"2024-03-01", 12, "2024-03-01  "}, {"2024-03-01T10:00", 12, "2024-03-01T…"},
  };
  for (const auto& c : cases) EXPECT_EQ(columns(c.text, c.width), c.want) << c.text;
}

TEST(Layout, FirstLinesMarksWhatWasLeftOut) {
  EXPECT_EQ(firstLines("one\ntwo\nthree", 1), "one\n…");
  EXPECT_EQ(firstLines("  only one  ", 1), "only one");
  EXPECT_EQ(firstLines("a\nb\nc", 3), "a\nb\nc");
  EXPECT_EQ(firstLines("a\nb\nc\nd", 3), "a\nb\nc\n…");
}

TEST(Layout, WrapPadsEveryLineToTheWidth) {
  EXPECT_EQ(wrap(sized(0, 0), " as it is "), " as it is ");
  // A line holds 12 - 2 = 10 cells: "a quiet film" would need 12, so "film" moves down, and "film
  // about" fills its line exactly.
  EXPECT_EQ(wrap(sized(12, 24), "  a quiet film about rain  "), "a quiet   \nfilm about\nrain      ");
  // A word longer than a line is broken rather than spilling over.
  EXPECT_EQ(wrap(sized(6, 24), "abcdefgh"), "abcd\nefgh");
}

TEST(Layout, BoxesFillUpToTheScore) {
  const Env color = sized(80, 24, true);
  const std::string drawn = boxes(color, 7.5, 1, 10);
  // The half box belongs to the filled run, and the value after the boxes has no style.
  EXPECT_EQ(drawn, color.styles.filled("■■■■■■■◧") + color.styles.empty("□□") + " 7.5");
  EXPECT_NE(color.styles.filled("■"), "■");  // the test would prove nothing without colour

  const Env plain = sized(80, 24);
  EXPECT_EQ(boxes(plain, 7.5, 1, 10), "■■■■■■■◧□□ 7.5");
  EXPECT_EQ(boxes(plain, 10, 1, 10), "■■■■■■■■■■ 10.0");
  EXPECT_EQ(boxes(plain, std::nullopt, 1, 10), "□□□□□□□□□□ not rated");
  // Ten boxes for 100 points make each worth 10, so 85 fills eight and half of the ninth. The
  // value has no decimal on this scale, unlike 10.0 on the scale to 10.
  EXPECT_EQ(boxes(plain, 85, 0, 100), "■■■■■■■■◧□ 85");
}

TEST(Layout, NoColourLeavesOnlyBoldWhereItMeansSomething) {
  const Styles styles = newStyles(false, {term::ColorDepth::trueColor, true});
  for (const TextStyle* plain : {&styles.accent, &styles.muted, &styles.key, &styles.filled, &styles.empty}) {
    EXPECT_EQ((*plain)("x"), "x");
  }
  for (const TextStyle* bold : {&styles.brand, &styles.title, &styles.selected}) {
    EXPECT_EQ((*bold)("x"), "\x1b[1mx\x1b[0m");
  }
}

}  // namespace
}  // namespace plovrin::tui
