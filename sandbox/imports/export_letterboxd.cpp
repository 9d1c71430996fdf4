// Letterboxd's export, one CSV file of its ZIP at a time: ratings.csv (Date, Name, Year,
// Letterboxd URI, Rating), diary.csv (the same with Rewatch, Tags and Watched Date, one row
// per watch), reviews.csv (with Review), and watched.csv and watchlist.csv, which have the same
// four columns and are told apart by the file's name. Every title is a film; a rating is from
// 0.5 to 5 in halves.
#include <fmt/format.h>

#include <cmath>

#include "sandbox/imports/export_entry.h"
#include "sandbox/library/rules.h"

namespace plovrin::sandbox {

namespace {

bool letterboxdWatchlist(const ExportColumns& columns, std::string_view fileName) {
  return !columns.has("Rating") && fileName.find("watchlist") != std::string_view::npos;
}

}  // namespace

ExportFile readLetterboxdExport(const CsvTable& table, std::string_view fileName) {
  ExportFile file{"letterboxd", table.records.empty() ? CsvRecord{} : table.records.front(), {}};
  ExportColumns columns(file.header);
  bool watchlist = letterboxdWatchlist(columns, fileName);
  for (size_t i = 1; i < table.records.size(); ++i) {
    const CsvRecord& record = table.records[i];
    ExportEntry entry;
    entry.position = static_cast<int>(i);
    entry.fields = record;
    entry.kind = "movie";
    entry.title = columns.of(record, "Name");
    entry.year = exportYear(columns.of(record, "Year"));
    entry.status = watchlist ? "planned" : "finished";
    std::string rating = columns.of(record, "Rating");
    // The diary's Date is the day the entry was logged; Watched Date is the day seen.
    std::string day = columns.of(record, "Watched Date");
    if (day.empty()) day = columns.of(record, "Date");
    std::string review = columns.of(record, "Review");
    if (!review.empty()) entry.review = review;
    if (entry.title.empty()) {
      entry.problem = "the row has no name";
    } else if (!rating.empty()) {
      auto score = exportNumber(rating);
      if (!score || *score < 0.5 || *score > 5 || std::floor(*score * 2) != *score * 2) {
        entry.problem = fmt::format("the rating \"{}\" is not from 0.5 to 5 in halves", rating);
      } else {
        entry.score = *score / 5;
      }
    }
    if (!day.empty() && !watchlist) {
      if (isDate(day)) {
        entry.day = day;
      } else if (entry.problem.empty()) {
        entry.problem = fmt::format("the date \"{}\" is not a real day written YYYY-MM-DD", day);
      }
    }
    file.entries.push_back(std::move(entry));
  }
  return file;
}

}  // namespace plovrin::sandbox
