// Comparing JSON in tests by what it holds: a text in the program's own JSON form with members
// sorted, so that request bodies compare whatever order or spacing they were sent in, and a
// difference shows line by line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/json.h"

namespace plovrin {

// The text in the program's JSON form, members sorted; a text that is not JSON stays as it is.
inline std::string jsonText(std::string_view text) {
  auto value = parseJSON(text);
  return value ? jsonForm(*value, JSONOrder::sorted) : "not JSON: " + std::string(text);
}

}  // namespace plovrin
