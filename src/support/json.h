// The JSON value type of the program and the one writer of every JSON it prints.
// Only the forward declaration is included here; files that build or read values include
// <nlohmann/json.hpp> themselves (or support/record_codec.h, which codes records).
//
// JSON keeps members in insertion order: records are built in their member order, and maps
// (std::map, sorted) are inserted in ascending key order, so the writer never reorders unless
// asked to with JSONOrder::sorted (for values read generically, whose members have no order).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin {

using JSON = nlohmann::ordered_json;

// How the writer orders the members of objects.
enum class JSONOrder {
  asBuilt,  // insertion order: records in member order, maps as inserted
  sorted,   // every object's members by ascending name (byte order), at every level
};

// The JSON form: two-space indent, "<", ">" and "&" as they are, UTF-8 as is (invalid bytes
// become U+FFFD), integers exactly, other numbers in their shortest round-trip form with
// integral values written without a fraction (8, not 8.0) and an exponent only below 1e-6 or
// from 1e21 up (1e-7, 1e+21), NaN and infinities as null; followed by one newline.
std::string jsonForm(const JSON& value, JSONOrder order = JSONOrder::asBuilt);

// The pieces of the JSON form, for output written while its values still arrive (an array printed
// item by item), so that it comes out exactly as jsonForm would have written it whole:
// the value as jsonForm writes it nested `depth` levels deep (its inner lines indented for that
// depth; no indent before it and no newline after it),
void appendJSONForm(std::string& out, const JSON& value, int depth, JSONOrder order = JSONOrder::asBuilt);
// and a text quoted and escaped as the JSON form writes it (a member's name).
void appendJSONText(std::string& out, std::string_view text);

// Parses text. Integers that fit 64 bits (signed or unsigned) stay exact; larger ones become
// doubles. Nesting deeper than kMaxJSONDepth is refused, so that no walk over a value can run
// out of stack. The parser's message on failure.
inline constexpr int kMaxJSONDepth = 1000;
Result<JSON> parseJSON(std::string_view text);

// Whether the value nests arrays and objects deeper than kMaxJSONDepth, counted as parseJSON
// counts them in the text. Values from parseJSON never do; one parsed or built elsewhere is
// measured with this (without recursion) before anything walks it recursively.
// nestedTooDeepError() is the error both refuse such a value with.
bool nestedTooDeep(const JSON& value);
Error nestedTooDeepError();

}  // namespace plovrin
