/*
 * Counts exported topics and, when shown, redraws one status line on the error stream, which
 * clear() or the destructor wipes.
 */
#include "cmd/export_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

#include "ui/visible_text.h"

namespace plovrin {

std::string groupedCount(long long number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 12000 gets its comma at i
    // = 2, with three left, giving 12,000.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return number < 0 ? "-" + grouped : grouped;
}

exportProgress::exportProgress(std::ostream& err, bool shown, long long total)
    : err_(err), shown_(shown), total_(total) {}

exportProgress::~exportProgress() { clear(); }

void exportProgress::topicDone() {
  ++done_;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first topic always draws; later ones wait out the interval but are still counted.
  if (drawn_ && now - drawnAt_ < std::chrono::milliseconds(100)) return;
  drawnAt_ = now;
  // A library that grew since its counts were read is not shown as more than whole.
  const long long total = std::max(total_, done_);
  ui::ExactOutput exact(err_);
  err_ << fmt::format("\rExported {} of {} topics\u2026\x1b[K", groupedCount(done_), groupedCount(total))
       << std::flush;
  drawn_ = true;
}

void exportProgress::clear() {
  // Makes a second call harmless, as when the destructor follows an explicit clear().
  if (!drawn_) return;
  ui::ExactOutput exact(err_);
  err_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace plovrin
