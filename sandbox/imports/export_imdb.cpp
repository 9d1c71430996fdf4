// IMDb's exports: the ratings list (Const, Your Rating, Date Rated, Title, Title Type, Year,
// Directors...) and the watchlist (the same columns without a rating), both with IMDb's own
// words for the type of a title ("Movie", "TV Mini Series") in either case. A rating is a whole
// number from 1 to 10.
#include <fmt/format.h>

#include <cmath>

#include "sandbox/imports/export_entry.h"
#include "sandbox/library/rules.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

struct ImdbKind {
  const char* titleType;  // folded
  const char* kind;       // "" for a type that is not taken in
};

constexpr ImdbKind kImdbKinds[] = {
    {"movie", "movie"},     {"tv movie", "movie"},         {"short", "movie"},
    {"video", "movie"},     {"tv special", "movie"},       {"tv short", "movie"},
    {"tv series", "tv"},    {"tv mini series", "tv"},      {"tv mini-series", "tv"},
    {"video game", "game"}, {"podcast series", "podcast"}, {"music video", "music"},
    {"tv episode", ""},     {"podcast episode", ""},
};

// The kind of a title type, or a problem.
std::string imdbKindOf(const std::string& titleType, std::string& problem) {
  std::string type = folded(titleType);
  if (type.empty()) return "movie";  // old exports of films only had no type
  for (const auto& known : kImdbKinds) {
    if (type != known.titleType) continue;
    if (*known.kind == '\0') problem = fmt::format("a single {} is not taken in: rate its series", titleType);
    return known.kind;
  }
  problem = fmt::format("the title type \"{}\" is not one the library keeps", titleType);
  return "";
}

}  // namespace

ExportFile readImdbExport(const CsvTable& table) {
  ExportFile file{"imdb", table.records.empty() ? CsvRecord{} : table.records.front(), {}};
  ExportColumns columns(file.header);
  bool watchlist = !columns.has("Your Rating");
  for (size_t i = 1; i < table.records.size(); ++i) {
    const CsvRecord& record = table.records[i];
    ExportEntry entry;
    entry.position = static_cast<int>(i);
    entry.fields = record;
    entry.title = columns.of(record, "Title");
    if (entry.title.empty()) entry.title = columns.of(record, "Original Title");
    entry.year = exportYear(columns.of(record, "Year"));
    entry.creator = columns.of(record, "Directors");
    entry.kind = imdbKindOf(columns.of(record, "Title Type"), entry.problem);
    std::string rating = columns.of(record, "Your Rating");
    std::string day = columns.of(record, "Date Rated");
    if (entry.title.empty()) {
      entry.problem = "the row has no title";
    } else if (watchlist) {
      entry.status = "planned";
    } else if (auto score = exportNumber(rating);
               !score || *score < 1 || *score > 10 || std::floor(*score) != *score) {
      if (entry.problem.empty())
        entry.problem = fmt::format("the rating \"{}\" is not a whole number from 1 to 10", rating);
    } else {
      entry.score = *score / 10;
      // A film rated was seen; a series rated may still be under way.
      if (entry.kind == "movie") entry.status = "finished";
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
