// Bodies as JSON: parsing a reply and encoding a request without letting nlohmann's exceptions
// escape. Errors read like the parser's own words, without its "[json.exception...]" tag.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace plovrin::api {

Result<JSON> parseBody(std::string_view text);

// The compact encoding of a request body; fails on text that is not valid UTF-8.
Result<std::string> encodeBody(const JSON& value);

// An exception's text without nlohmann's "[json.exception.x.n] " tag.
std::string jsonErrorText(const std::exception& error);

}  // namespace plovrin::api
