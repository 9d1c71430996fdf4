// `plovrin version` (and the root's --version): this build's version and platform.
#include "build_info.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "support/json.h"

namespace plovrin {

// What `plovrin version` and `plovrin --version` print.
Status printVersion(App& app) {
  JSON version = JSON::object();
  version["platform"] = build::kPlatform;
  version["version"] = app.Version;
  PLOVRIN_TRY(auto printed, app.Output.printJSON(version));
  if (!printed) app.Out << "plovrin " << app.Version << '\n';
  return ok();
}

std::unique_ptr<cli::Command> newVersionCommand(App& app) {
  auto command = subcommand("version", "Print this plovrin's version",
                            "  plovrin version\n  plovrin version --json", cli::noArgs());
  command->longHelp = "Print this plovrin's version. A build made from the source says \"dev\".";
  command->run = [&app](cli::Command&, const cli::Args&) { return printVersion(app); };
  return command;
}

}  // namespace plovrin
