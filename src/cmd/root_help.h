// The long help texts of the root command and of `ui`.
#pragma once

#include <string>

namespace plovrin {

// The root's guide; `defaultEndpoint` is named as the default host.
std::string rootLongHelp(const std::string& defaultEndpoint);

extern const char* const kUILongHelp;

}  // namespace plovrin
