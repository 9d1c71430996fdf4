// How far an export has come, on one line of stderr redrawn in place ("\r...\x1b[K") when stderr
// is a terminal, and not at all otherwise: a script's stderr is for errors.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace plovrin {

// "1,200": a count with its thousands set apart by commas.
std::string groupedCount(long long number);

class exportProgress {
 public:
  // Nothing is drawn unless `shown`; `total` is what the categories' topic counts add up to.
  exportProgress(std::ostream& err, bool shown, long long total);
  // Clears the line, so that an error or "Saved ..." starts at its beginning.
  ~exportProgress();
  exportProgress(const exportProgress&) = delete;
  exportProgress& operator=(const exportProgress&) = delete;

  // One more topic written: "Exported 1,200 of 10,000 topics…", at most ten times a second.
  void topicDone();
  // Takes the line away.
  void clear();

 private:
  std::ostream& err_;
  bool shown_;
  long long total_;
  long long done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point drawnAt_{};
};

}  // namespace plovrin
