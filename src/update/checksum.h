// SHA-256 of a download, as release lists publish it: 64 lower-case hexadecimal digits. Fails only
// when libcrypto cannot be loaded ("load libcrypto: <reason>") or does not compute.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin::update {

Result<std::string> sha256Hex(std::string_view bytes);

}  // namespace plovrin::update
