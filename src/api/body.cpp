#include "api/body.h"

#include <nlohmann/json.hpp>

namespace plovrin::api {

std::string jsonErrorText(const std::exception& error) {
  std::string_view text = error.what();
  if (text.substr(0, 16) == "[json.exception.") {
    if (auto close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

// The program's one parser, with its depth limit: a reply nested 100,000 deep must be refused,
// not walked until the stack runs out.
Result<JSON> parseBody(std::string_view text) { return parseJSON(text); }

Result<std::string> encodeBody(const JSON& value) {
  try {
    return value.dump();
  } catch (const std::exception& error) {
    return Error(jsonErrorText(error));
  }
}

}  // namespace plovrin::api
