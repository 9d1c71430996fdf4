#include "ui/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "support/unicode.h"

namespace plovrin::ui {

namespace {

constexpr std::size_t kPadding = 2;

// Lays lines of cells out the way a tab-stop writer does: every cell but a line's last ends at
// a tab stop, and a column's stop is shared by each run of consecutive lines that have a cell
// there (so a short line ends the column for the lines around it).
class Layout {
 public:
  explicit Layout(std::vector<const std::vector<std::string>*> lines) : lines_(std::move(lines)) {}

  std::string text() {
    arrange(0, lines_.size());
    return std::move(out_);
  }

 private:
  // Cells that end at a tab stop: all but the last (an empty row is one empty cell).
  std::size_t aligned(std::size_t line) const {
    const std::size_t cells = lines_[line]->size();
    return cells == 0 ? 0 : cells - 1;
  }

  void arrange(std::size_t first, std::size_t end) {
    const std::size_t column = widths_.size();
    for (std::size_t line = first; line < end; ++line) {
      if (column >= aligned(line)) continue;
      write(first, line);
      first = line;
      std::size_t width = 0;
      for (; line < end && column < aligned(line); ++line) {
        width = std::max(width, charCount((*lines_[line])[column]) + kPadding);
      }
      widths_.push_back(width);
      arrange(first, line);
      widths_.pop_back();
      first = line;
    }
    write(first, end);
  }

  void write(std::size_t first, std::size_t end) {
    for (std::size_t line = first; line < end; ++line) {
      const auto& cells = *lines_[line];
      for (std::size_t j = 0; j < cells.size(); ++j) {
        out_ += cells[j];
        if (j < widths_.size()) out_.append(widths_[j] - charCount(cells[j]), ' ');
      }
      out_ += '\n';
    }
  }

  std::vector<const std::vector<std::string>*> lines_;
  std::vector<std::size_t> widths_;
  std::string out_;
};

}  // namespace

std::string TableText(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows) {
  std::vector<const std::vector<std::string>*> lines;
  lines.reserve(rows.size() + 1);
  lines.push_back(&header);
  for (const auto& row : rows) lines.push_back(&row);
  return Layout(std::move(lines)).text();
}

Status Table(std::ostream& out, const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows) {
  const std::string text = TableText(header, rows);
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    if (errno != 0) return errorf("write: {}", std::strerror(errno));
    return Error("write: failed");
  }
  return ok();
}

}  // namespace plovrin::ui
