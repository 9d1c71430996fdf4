// The JSON value type of the program and the one writer of every JSON it prints.
// Only the forward declaration is included here; files that build or read values include
// <nlohmann/json.hpp> themselves.
//
// Json keeps members in insertion order: records are built in their member order, and maps
// (std::map, sorted) are inserted in ascending key order, so the writer never reorders.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin {

using Json = nlohmann::ordered_json;

// The JSON form: two-space indent, "<", ">" and "&" as they are, UTF-8 as is (invalid bytes
// become U+FFFD), numbers in their shortest round-trip form with integral values written
// without a fraction (8, not 8.0), followed by one newline.
std::string jsonForm(const Json& value);

// Writes jsonForm(value) to out; a failed write is an error.
Status writeJson(std::ostream& out, const Json& value);

// Parses text; the parser's message on failure.
Result<Json> parseJson(std::string_view text);

}  // namespace plovrin
