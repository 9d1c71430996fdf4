// What the three export formats share: finding columns by name, telling the formats apart by
// their headers, and reading numbers and years.
#include <charconv>

#include "sandbox/imports/export_entry.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Bytes outside A to Z pass through unchanged, so UTF-8 names stay intact.
std::string lowerAscii(std::string_view text) {
  std::string lower(trimmed(text));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

ExportColumns::ExportColumns(const CsvRecord& header) {
  // An unnamed column is kept too, because a name's index here is its field's index in each
  // record.
  for (const auto& name : header) names_.push_back(lowerAscii(name));
}

bool ExportColumns::has(std::string_view name) const {
  std::string wanted = lowerAscii(name);
  for (const auto& n : names_) {
    if (n == wanted) return true;
  }
  return false;
}

std::string ExportColumns::of(const CsvRecord& record, std::string_view name) const {
  std::string wanted = lowerAscii(name);
  // Both bounds are needed, as a row can be shorter or longer than the header. If two columns
  // share a name, the first one wins.
  for (size_t i = 0; i < names_.size() && i < record.size(); ++i) {
    if (names_[i] == wanted) return trimmed(record[i]);
  }
  return "";
}

// The checks run in order, so a header that fits several formats gets the first.
std::string exportSourceOf(const CsvRecord& header) {
  ExportColumns columns(header);
  if (columns.has("Const") && columns.has("Title") &&
      (columns.has("Your Rating") || columns.has("Title Type"))) {
    return "imdb";
  }
  if (columns.has("Letterboxd URI") && columns.has("Name")) return "letterboxd";
  if (columns.has("Book Id") && columns.has("Title") && columns.has("Exclusive Shelf")) return "goodreads";
  return "";
}

std::optional<double> exportNumber(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters such as "4x", and the comparison with itself fails
  // only for NaN, which from_chars accepts.
  if (ec != std::errc() || end != text.data() + text.size() || !(value == value)) return std::nullopt;
  return value;
}

std::optional<int> exportYear(std::string_view text) {
  int year = 0;
  if (text.size() != 4) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  // Four characters can still be "0999" or "-123"; the lower bound refuses both, leaving 1000 to
  // 9999.
  if (ec != std::errc() || end != text.data() + text.size() || year < 1000) return std::nullopt;
  return year;
}

}  // namespace plovrin::sandbox
