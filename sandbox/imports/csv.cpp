/*
 * Turns CSV text into records in a single pass over its bytes, and writes one record back as a
 * line. The reader is a small state machine: `quoted` decides whether commas and line breaks are
 * content or separators, and the two lambdas close a field or a record. A quoted field left open
 * sets the table's problem, yet what was read is still kept.
 */
#include "sandbox/imports/csv.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

CsvTable readCsv(std::string_view text) {
  CsvTable table;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  CsvRecord record;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool fieldEmpty = true;  // nothing read into this field yet, so a quote opens it
  size_t line = 1;
  size_t quoteLine = 0;
  auto endField = [&] {
    record.push_back(std::move(field));
    field.clear();
    fieldEmpty = true;
  };
  auto endRecord = [&] {
    endField();
    // A line holding just a comma has two empty fields and is kept.
    bool blank = record.size() == 1 && record.front().empty();
    if (!blank) table.records.push_back(std::move(record));
    record.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes stand for one, so "a""b" in quotes reads as a"b; the extra step skips the
        // second.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && fieldEmpty) {
      quoted = true;
      fieldEmpty = false;
      quoteLine = line;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;  // the LF ends the record
    } else if (c == '\n') {
      ++line;
      endRecord();
    } else {
      // A quote inside an unquoted field is taken as it is, as spreadsheets do.
      field += c;
      fieldEmpty = false;
    }
  }
  if (quoted) table.problem = fmt::format("the quoted field that starts on line {} never ends", quoteLine);
  // Text may end without a line break. After "a," the field is empty but the record is not, so the
  // empty last field is kept.
  if (!field.empty() || !record.empty()) endRecord();
  return table;
}

std::string csvLine(const CsvRecord& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace plovrin::sandbox
