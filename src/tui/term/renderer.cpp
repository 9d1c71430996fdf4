#include "tui/term/renderer.h"

#include <algorithm>

#include "tui/term/width.h"

namespace plovrin::tui::term {

namespace {

std::size_t cellsOf(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

// The rows of a frame, each laid out to the width; always `height` of them.
struct Row {
  std::string bytes;
  std::size_t width = 0;
  bool styled = false;
};

std::vector<Row> rowsOf(std::string_view view, std::size_t width, std::size_t height) {
  std::vector<Row> rows;
  rows.reserve(height);
  std::string sgrState;
  std::size_t at = 0;
  while (rows.size() < height && at <= view.size()) {
    std::size_t end = view.find('\n', at);
    if (end == std::string_view::npos) end = view.size();
    LaidOutLine line = layoutLine(view.substr(at, end - at), width, sgrState);
    rows.push_back({std::move(line.bytes), line.width, line.styled});
    at = end + 1;
  }
  rows.resize(height);
  return rows;
}

void moveTo(std::string& out, std::size_t row) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += "H";
}

// Draws a row in place of whatever was there. A line that fills the width ends with the cursor
// on its last cell, where erasing would remove that cell: it needs no erase anyway.
void drawRow(std::string& out, const Row& row, std::size_t width) {
  out += row.bytes;
  if (row.styled) out += "\x1b[m";
  if (row.width < width) out += "\x1b[K";
}

}  // namespace

Renderer::Renderer(int width, int height) : width_(cellsOf(width)), height_(cellsOf(height)) {}

void Renderer::resize(int width, int height) {
  width_ = cellsOf(width);
  height_ = cellsOf(height);
  full_ = true;
}

void Renderer::invalidate() { full_ = true; }

std::string Renderer::render(std::string_view view) {
  const std::vector<Row> rows = rowsOf(view, width_, height_);
  std::string out;
  if (full_) {
    out += "\x1b[m\x1b[H\x1b[2J";
    shown_.assign(height_, std::string());
  }
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!full_ && rows[row].bytes == shown_[row]) continue;
    if (full_ && rows[row].bytes.empty()) continue;  // cleared already
    moveTo(out, row);
    drawRow(out, rows[row], width_);
    shown_[row] = rows[row].bytes;
  }
  full_ = false;
  return out;
}

}  // namespace plovrin::tui::term
