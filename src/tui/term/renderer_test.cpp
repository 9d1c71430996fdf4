// Frames in, bytes out: the first frame draws everything, later ones only the rows that changed,
// each row cut to the width by cells and unable to move the cursor or change the terminal.
#include "tui/term/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/term/width.h"

namespace plovrin::tui::term {
namespace renderer_test {

TEST(Renderer, FirstFrameClearsAndDrawsEveryRowThenOnlyChangedRows) {
  Renderer renderer(10, 3);
  EXPECT_EQ(renderer.render("one\ntwo\nthree"),
            "\x1b[m\x1b[H\x1b[2J\x1b[1Hone\x1b[K\x1b[2Htwo\x1b[K\x1b[3Hthree\x1b[K");
  EXPECT_EQ(renderer.render("one\ntwo\nthree"), "") << "nothing changed, nothing written";
  EXPECT_EQ(renderer.render("one\nTWO\nthree"), "\x1b[2HTWO\x1b[K");
  // The missing rows count as empty and differ from what was shown, so each gets a move and an
  // erase without text. The first row is the same and is skipped.
  EXPECT_EQ(renderer.render("one"), "\x1b[2H\x1b[K\x1b[3H\x1b[K")
      << "rows the view no longer has are cleared";
}

TEST(Renderer, OneChangedLineOfAFullScreenCostsOneRow) {
  Renderer renderer(80, 24);
  std::string view;
  for (int row = 0; row < 24; ++row) view += std::string(80, static_cast<char>('a' + row % 26)) + "\n";
  const std::string first = renderer.render(view);
  std::string changed = view;
  // Each line takes 81 bytes with its line break, so 81 * 12 is the start of the thirteenth row,
  // which the terminal counts as 13. The row fills the width and needs no erase: 5 bytes of move
  // and 80 of text make 85.
  changed.replace(81 * 12, 80, std::string(80, '#'));
  const std::string update = renderer.render(changed);
  EXPECT_EQ(update, "\x1b[13H" + std::string(80, '#'));
  EXPECT_EQ(update.size(), 85u);
  EXPECT_GT(first.size(), 24u * 80u);
}

TEST(Renderer, ResizeAndInvalidateRedrawEverything) {
  Renderer renderer(10, 2);
  (void)renderer.render("a\nb");
  renderer.resize(4, 2);
  // "abcd" fills the new width of 4 and gets no erase, while "b" does.
  EXPECT_EQ(renderer.render("abcdefgh\nb"), "\x1b[m\x1b[H\x1b[2J\x1b[1Habcd\x1b[2Hb\x1b[K");
  renderer.invalidate();
  // The text is the same as in the frame before, so without invalidate() this would give an empty
  // string.
  EXPECT_EQ(renderer.render("abcdefgh\nb"), "\x1b[m\x1b[H\x1b[2J\x1b[1Habcd\x1b[2Hb\x1b[K");
}

TEST(Renderer, LinesBeyondTheHeightAreLeftOut) {
  Renderer renderer(5, 2);
  EXPECT_EQ(renderer.render("a\nb\nc\nd"), "\x1b[m\x1b[H\x1b[2J\x1b[1Ha\x1b[K\x1b[2Hb\x1b[K");
}

// The bold left open by the first line is put in front of the second line's bytes. After the row
// comes a reset, and only then the erase, so that the erased cells do not take on the row's
// styling.
TEST(Renderer, StylingOpenOnOneLineIsRestoredWhenTheNextIsDrawnAlone) {
  Renderer renderer(20, 3);
  (void)renderer.render("\x1b[1mbold\nstill\x1b[0m\nplain");
  // Only the second row changes: it must come out bold without the first being drawn.
  EXPECT_EQ(renderer.render("\x1b[1mbold\nSTILL\x1b[0m\nplain"), "\x1b[2H\x1b[1mSTILL\x1b[0m\x1b[m\x1b[K");
}

// shown is what both layoutLine() and truncateToWidth() must give for the line; cells is the width
// really used, which may be below the limit.
struct WidthCase {
  const char* what;
  std::string line;
  std::size_t width;
  std::string shown;
  std::size_t cells;
};

// Two cases in numbers: a tab after "a" goes from column 1 to column 8, so it becomes seven spaces
// and "b" is the ninth cell; at width 5 a third wide character would need cells 5 and 6, so the
// line stops at 4.
TEST(LineLayout, CutsByCellsAndDropsWhatCouldMoveTheCursor) {
  const std::vector<WidthCase> cases = {
      {"ascii", "hello world", 5, "hello", 5},
      {"wide characters take two cells", "漢字漢字", 5, "漢字", 4},
      {"a wide character is never split", "a漢", 2, "a", 1},
      {"combining marks take none", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301", 2},
      {"SGR takes no width and is kept after the cut", "\x1b[1mabc\x1b[0m", 2, "\x1b[1mab\x1b[0m", 2},
      {"cursor movement is dropped", "a\x1b[2Jb\x1b[10;1Hc", 10, "abc", 3},
      {"OSC (title, hyperlink) is dropped",
       "a\x1b]0;title\x07"
       "b\x1b]8;;http://x\x1b\\c",
       10, "abc", 3},
      {"control characters are dropped",
       "a\rb\x08"
       "c\x7f\x07",
       10, "abc", 3},
      {"C1 controls are dropped", "a\u009b2Jb", 10, "a2Jb", 4},
      {"tabs reach the next stop", "a\tb", 20, "a       b", 9},
      {"a tab past the width stops at it", "abcdef\tb", 7, "abcdef ", 7},
      {"invalid bytes show as U+FFFD", "a\xffz", 10, "a\uFFFDz", 3},
      {"a lone ESC at the end is dropped", "ab\x1b", 10, "ab", 2},
  };
  for (const auto& c : cases) {
    std::string state;
    const LaidOutLine line = layoutLine(c.line, c.width, state);
    EXPECT_EQ(line.bytes, c.shown) << c.what;
    EXPECT_EQ(line.width, c.cells) << c.what;
    EXPECT_EQ(truncateToWidth(c.line, c.width), c.shown) << c.what;
  }
  // Two cells for the wide character and one for "a"; the escapes count for nothing.
  EXPECT_EQ(visibleWidth("\x1b[38;5;208m漢a\x1b[0m"), 3u);
  EXPECT_EQ(stripEscapes("\x1b[1mbold\x1b[0m \x1b]0;t\x07x"), "bold x");
}

TEST(LineLayout, CarriedStylingStaysSmallWhateverTheText) {
  std::string state;
  std::string line;
  // 40000 bytes of repeated bold may not pile up in the state that is carried to later lines, but
  // the bold itself must survive, so the state cannot be empty either.
  for (int i = 0; i < 10000; ++i) line += "\x1b[1m";
  (void)layoutLine(line, 80, state);
  EXPECT_LE(state.size(), 256u);
  EXPECT_FALSE(state.empty());
}

}  // namespace renderer_test
}  // namespace plovrin::tui::term
