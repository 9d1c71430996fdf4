// Small text helpers of the command-line framework (internal to src/cli).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace plovrin::cli {

// Go's %q of a single byte (a rune): 'x', '\n', '\x01'.
std::string goQuoteChar(char c);

// Edit distance (insertions, deletions, substitutions of bytes), ASCII case ignored.
int levenshtein(std::string_view a, std::string_view b);

std::string toLowerAscii(std::string_view text);
std::string trimRight(std::string_view text);

struct Flag;
// The value's name of a flag and its usage text: the name in backquotes in the usage ("the `file`
// to read" gives "file" and "the file to read"), otherwise the type's name and the usage as it is.
std::pair<std::string, std::string> unquoteUsage(const Flag& flag);

}  // namespace plovrin::cli
