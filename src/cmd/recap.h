// The recap commands: `recap` with `share` and `unshare`, and the `recap` subcommand of the
// profiles group.
#pragma once

#include <memory>

#include "cli/command.h"

namespace plovrin {

class App;

std::unique_ptr<cli::Command> newRecapCommand(App& app);
// `profiles recap <username> [year]`.
std::unique_ptr<cli::Command> newProfilesRecapCommand(App& app);

}  // namespace plovrin
