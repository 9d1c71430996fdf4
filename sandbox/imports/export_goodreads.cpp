// Goodreads' library export: one row per book with Title, Author, My Rating (0 to 5, where 0
// means not rated), Year Published and Original Publication Year, Date Read (YYYY/MM/DD),
// Exclusive Shelf (read, currently-reading, to-read, or a shelf of the reader's own) and My
// Review, whose line breaks are written as <br/>.
#include <fmt/format.h>

#include <cmath>

#include "sandbox/imports/export_entry.h"
#include "sandbox/library/rules.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A shelf of the reader's own gives no status and is not a problem, so the row can still be taken
// in.
std::string goodreadsStatus(const std::string& shelf) {
  std::string name = folded(shelf);
  if (name == "read") return "finished";
  if (name == "currently-reading") return "in_progress";
  if (name == "to-read") return "planned";
  if (name == "did-not-finish" || name == "dnf" || name == "abandoned") return "dropped";
  return "";
}

std::string goodreadsReview(std::string text) {
  for (const char* mark : {"<br/>", "<br />", "<br>"}) {
    // The mark shrinks to one character, so searching on from `at + 1` lands just after the new
    // line break and finds a mark that follows directly.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
      text.replace(at, std::string_view(mark).size(), "\n");
    }
  }
  return trimmed(text);
}

}  // namespace

// Each record after the header yields an entry, even a bad one, which carries its problem along. A
// table without records gives an empty header and no entries.
ExportFile readGoodreadsExport(const CsvTable& table) {
  ExportFile file{"goodreads", table.records.empty() ? CsvRecord{} : table.records.front(), {}};
  ExportColumns columns(file.header);
  for (size_t i = 1; i < table.records.size(); ++i) {
    const CsvRecord& record = table.records[i];
    ExportEntry entry;
    // The header is record 0, so the first row gets 1. Blank lines were dropped by the reader, so
    // this can differ from the line in the file.
    entry.position = static_cast<int>(i);
    entry.fields = record;
    entry.kind = "book";
    entry.title = columns.of(record, "Title");
    entry.creator = columns.of(record, "Author");
    entry.year = exportYear(columns.of(record, "Original Publication Year"));
    if (!entry.year) entry.year = exportYear(columns.of(record, "Year Published"));
    entry.status = goodreadsStatus(columns.of(record, "Exclusive Shelf"));
    std::string review = goodreadsReview(columns.of(record, "My Review"));
    if (!review.empty()) entry.review = review;
    std::string rating = columns.of(record, "My Rating");
    std::string day = columns.of(record, "Date Read");
    if (entry.title.empty()) {
      entry.problem = "the row has no title";
    } else if (!rating.empty()) {
      auto score = exportNumber(rating);
      // The missing number must be tested first, as the other tests read its value. A 4 becomes
      // 0.8, a 0 passes but sets no score, and 4.5 is refused.
      if (!score || *score < 0 || *score > 5 || std::floor(*score) != *score) {
        entry.problem = fmt::format("the rating \"{}\" is not a whole number from 0 to 5", rating);
      } else if (*score > 0) {
        entry.score = *score / 5;
      }
    }
    if (!day.empty()) {
      // The copy turns 2024/03/05 into 2024-03-05 for the check, while `day` keeps the file's own
      // text for the message.
      std::string dashed = day;
      for (char& c : dashed) {
        if (c == '/') c = '-';
      }
      if (isDate(dashed)) {
        entry.day = dashed;
      } else if (entry.problem.empty()) {
        entry.problem = fmt::format("the date read \"{}\" is not a real day written YYYY/MM/DD", day);
      }
    }
    file.entries.push_back(std::move(entry));
  }
  return file;
}

}  // namespace plovrin::sandbox
