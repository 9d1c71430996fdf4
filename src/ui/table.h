// Tables for people: a header row and body rows of text cells, aligned in columns. Each column
// is as wide as its widest cell (in characters) plus two blanks; the last cell of a line is not
// padded; every line ends with a newline. Rows may have fewer cells than others: as with a
// tab-stop writer, a column is aligned over each run of consecutive lines that have it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "support/result.h"

namespace plovrin::ui {

// The whole table as text.
std::string TableText(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows);

// Writes the table to out; a failed write is an error.
Status Table(std::ostream& out, const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows);

}  // namespace plovrin::ui
