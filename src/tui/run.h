// Runs the interactive mode on the process's own terminal: what `plovrin ui` calls.
#pragma once

#include "platform/platform.h"
#include "support/result.h"
#include "tui/options.h"

namespace plovrin::tui {

// Colour unless NO_COLOR is set to something; returns when the user quits (ok) or the terminal
// fails.
Status Run(const Options& options, const platform::Environment& environment);

}  // namespace plovrin::tui
