// The App itself, exit codes and the run of a command tree, and the builders every command is made
// with.
#include "frame/app.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "api/first_send.h"
#include "api/request_trace.h"
#include "api/service_error.h"
#include "api/transport.h"
#include "build_info.h"
#include "platform/platform.h"
#include "tui/run.h"

namespace plovrin {

App::App(std::istream& in, std::ostream& out, std::ostream& err, platform::Environment env)
    : Names(Client, [this] { return requireSignIn(); }),
      In(in),
      Output(out, err),
      Out(Output.Out),
      Err(Output.Err),
      Env(std::move(env)),
      Now([] { return std::chrono::system_clock::now(); }),
      Version(build::kVersion) {}

App::~App() = default;

// ---- Exit codes ------------------------------------------------------------------------------

int exitCode(const Error& err) {
  if (auto* exit = errorAs<ExitError>(err)) return static_cast<int>(exit->code);
  if (auto* service = errorAs<api::ServiceError>(err)) {
    if (service->Status == 401) return static_cast<int>(ExitCode::signedOut);
    if (service->Status == 404) return static_cast<int>(ExitCode::notFound);
  }
  return static_cast<int>(ExitCode::failed);
}

int run(App& app, cli::Command& root, const Context& ctx, const std::vector<std::string>& args) {
  auto result = root.execute(ctx, args);
  // What a command printed is only out once it is flushed: a full disk or a closed stdout shows
  // here, and a run whose output was lost has failed.
  auto flushed = app.Output.flushOut();
  // A broken stdout also explains a run that failed at whichever write noticed it first, so every
  // command reports it the same way (Ctrl+C aside).
  if (!flushed && (result || !errorAs<CancelledError>(result.error()))) result = flushed.error();
  if (result) return static_cast<int>(ExitCode::ok);
  const Error& err = result.error();
  // Given up with Ctrl+C: the shell's usual code, and no error line for what the user asked.
  if (ctx.cancelled() && errorAs<CancelledError>(err)) return static_cast<int>(ExitCode::interrupted);
  const int code = exitCode(err);
  auto* service = errorAs<api::ServiceError>(err);
  if (code == static_cast<int>(ExitCode::signedOut) && service && service->Status == 401) {
    app.Err << "Error: you are not signed in, or the token is no longer valid. Run `plovrin auth login`, or "
               "pass a "
               "valid --token.\n";
  } else if (code == static_cast<int>(ExitCode::notFound) && service && service->Status == 404) {
    app.Err << "Error: not found: no such id, or it is not visible to you. `plovrin search` finds ids.\n";
  } else {
    // A service that echoes a token back must not get it printed.
    app.Err << "Error: " << app.redact(err.message()) << '\n';
  }
  if (code == static_cast<int>(ExitCode::usage)) {
    app.Err << "Run `plovrin --help` or `plovrin <command> --help` for usage.\n";
  }
  app.Err.flush();
  return code;
}

cli::ArgsValidator usageArgs(cli::ArgsValidator validator) {
  return [validator = std::move(validator)](const cli::Command& command, const cli::Args& args) -> Status {
    auto checked = validator(command, args);
    if (!checked) return exitError(ExitCode::usage, checked.error());
    return ok();
  };
}

std::unique_ptr<cli::Command> group(std::string use, std::string shortHelp,
                                    std::vector<std::string> aliases) {
  auto command = std::make_unique<cli::Command>();
  command->use = std::move(use);
  command->shortHelp = std::move(shortHelp);
  command->aliases = std::move(aliases);
  command->args = usageArgs(cli::noArgs());
  command->run = [](cli::Command& self, const cli::Args&) { return self.help(); };
  return command;
}

std::unique_ptr<cli::Command> subcommand(std::string use, std::string shortHelp, std::string example,
                                         cli::ArgsValidator args) {
  auto command = std::make_unique<cli::Command>();
  command->use = std::move(use);
  command->shortHelp = std::move(shortHelp);
  command->example = std::move(example);
  command->args = usageArgs(std::move(args));
  return command;
}

}  // namespace plovrin
