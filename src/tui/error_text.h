// How a failed operation reads on one status line.
#pragma once

#include <string>

#include "support/error.h"

namespace plovrin::tui {

// A 404 in words; any other error's text on one line (line breaks become "; "), with control
// characters made visible, since much of it comes from the service.
std::string errorText(const Error& err);

}  // namespace plovrin::tui
