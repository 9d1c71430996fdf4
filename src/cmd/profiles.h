// The `profiles` group: someone's profile, and how the user's taste compares with theirs. The
// recap family adds its `recap` subcommand to the group this returns, after view and compare.
#pragma once

#include <memory>

#include "cli/command.h"

namespace plovrin {

class App;

std::unique_ptr<cli::Command> newProfilesCommand(App& app);

}  // namespace plovrin
