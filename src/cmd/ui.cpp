// `plovrin ui`: the interactive mode, on a terminal only.
#include "cmd/commands.h"
#include "cmd/root_help.h"
#include "frame/app.h"

namespace plovrin {

// Builds the command that starts the interactive mode and turns it away with a usage error when
// there is no terminal.
std::unique_ptr<cli::Command> newUICommand(App& app) {
  auto command = subcommand("ui", "Open the interactive mode: browse, rate and search from the keyboard",
                            "  plovrin ui", cli::noArgs());
  command->longHelp = kUILongHelp;
  command->run = [&app](cli::Command&, const cli::Args&) -> Status {
    // Checked when the command runs, not when it is built, so its help works without a terminal.
    if (!app.isTerminal()) {
      return usageErrorf(
          "the interactive mode needs a terminal; in scripts, run a command such as `plovrin categories "
          "list`");
    }
    return app.interactive();
  };
  return command;
}

}  // namespace plovrin
