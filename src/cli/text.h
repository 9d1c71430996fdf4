// Small text helpers of the command-line framework (internal to src/cli).
#pragma once

#include <string>
#include <string_view>

namespace plovrin::cli {

// Go's %q of a single byte (a rune): 'x', '\n', '\x01'.
std::string goQuoteChar(char c);

// Edit distance (insertions, deletions, substitutions of bytes), ASCII case ignored.
int levenshtein(std::string_view a, std::string_view b);

std::string toLowerAscii(std::string_view text);
std::string trimRight(std::string_view text);

}  // namespace plovrin::cli
