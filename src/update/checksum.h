// SHA-256 of a download, as release lists publish it: 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace plovrin::update {

std::string sha256Hex(std::string_view bytes);

}  // namespace plovrin::update
