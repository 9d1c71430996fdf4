// Frames: the view's text drawn as a screen of the window's size, writing only what changed.
//
// The text is split at line breaks; each line is laid out by layoutLine (cut to the width by
// cells, SGR kept, other escapes and controls dropped), lines below the window's height are left
// out, and missing lines are blank. render() gives the bytes that turn the last frame into the
// new one: nothing when nothing changed, else each changed row moved to, drawn and erased to its
// end. The first frame, and the first after resize() or invalidate(), clears and draws every row.
// Measured: changing one line of an 80x24 frame writes that row alone: 85 bytes for a full
// 80-cell line of plain text (the move, the text; a shorter one adds 3 to erase its end).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plovrin::tui::term {

class Renderer {
 public:
  Renderer(int width, int height);

  // A new window size: the next frame redraws everything.
  void resize(int width, int height);
  // The screen's content is unknown (after the program was suspended): redraw everything.
  void invalidate();

  std::string render(std::string_view view);

 private:
  std::size_t width_;
  std::size_t height_;
  std::vector<std::string> shown_;  // each row's bytes as last drawn
  bool full_ = true;
};

}  // namespace plovrin::tui::term
