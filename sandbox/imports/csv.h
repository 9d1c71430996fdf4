// Comma-separated values as the export files of other services write them (RFC 4180): fields
// in double quotes may hold commas, line breaks and doubled quotes; lines end in CRLF or LF;
// a UTF-8 byte-order mark at the start is not part of the first field. Writing quotes a field
// only when it needs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovrin::sandbox {

using CsvRecord = std::vector<std::string>;

struct CsvTable {
  std::vector<CsvRecord> records;  // the header first; blank lines are left out
  // Why the text is not CSV (a quoted field that never ends), or nothing.
  std::optional<std::string> problem;
};

CsvTable readCsv(std::string_view text);

// One line of CSV, ended by CRLF.
std::string csvLine(const CsvRecord& fields);

}  // namespace plovrin::sandbox
