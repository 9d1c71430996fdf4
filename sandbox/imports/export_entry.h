// One row of another service's export file, read into what the library keeps: a title of a
// kind, perhaps rated (as a share of the source's scale, so that it can be put on any
// category's scale), dated, with a status and a written review. The three formats (IMDb,
// Letterboxd, Goodreads) are read in export_*.cpp; each names its own columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/imports/csv.h"

namespace plovrin::sandbox {

struct ExportEntry {
  int position = 0;  // the row's place among the file's rows, from 1
  std::string kind;  // movie, tv, book, game, podcast, music; "" when the row has none
  std::string title;
  std::optional<int> year;
  std::string creator;             // director or author, "" when the file has none
  std::optional<double> score;     // the rating as a share of the source's scale: 0 to 1
  std::optional<std::string> day;  // YYYY-MM-DD: rated, watched or read
  std::string status;              // finished, in_progress, planned, dropped, or ""
  std::optional<std::string> review;
  std::string problem;  // why the row cannot be taken in; "" when it can
  CsvRecord fields;     // the row as it was in the file
};

struct ExportFile {
  std::string source;  // imdb, letterboxd or goodreads
  CsvRecord header;
  std::vector<ExportEntry> entries;
};

// The column positions of a header, looked up by name ignoring case and surrounding blanks.
class ExportColumns {
 public:
  explicit ExportColumns(const CsvRecord& header);
  bool has(std::string_view name) const;
  // The field of the named column in the record, trimmed; "" when the record is short or the
  // file has no such column.
  std::string of(const CsvRecord& record, std::string_view name) const;

 private:
  std::vector<std::string> names_;
};

// The source whose export has this header, or "".
std::string exportSourceOf(const CsvRecord& header);

// Reads the records after the header. `fileName` tells a Letterboxd watchlist from the list of
// films watched, which have the same columns.
ExportFile readImdbExport(const CsvTable& table);
ExportFile readLetterboxdExport(const CsvTable& table, std::string_view fileName);
ExportFile readGoodreadsExport(const CsvTable& table);

// "4", "4.5": a decimal number, and nothing for anything else.
std::optional<double> exportNumber(std::string_view text);
// A year of four digits.
std::optional<int> exportYear(std::string_view text);

}  // namespace plovrin::sandbox
