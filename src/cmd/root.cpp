// The root command with its global flags, `ui` and `version`, and the entry point.
#include <cerrno>
#include <cstdio>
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
#include "cmd/commands.h"
#include "cmd/root_help.h"
#include "frame/app.h"
#include "frame/jq_filter.h"
#include "platform/child_process.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "tui/run.h"

namespace plovrin {

// ---- The root command ------------------------------------------------------------------------

std::unique_ptr<cli::Command> NewRootCommand(App& app) {
  auto root = std::make_unique<cli::Command>();
  root->use = "plovrin";
  root->shortHelp = "Rate, track and browse your Plovrin from the terminal";
  root->longHelp = rootLongHelp(build::kDefaultEndpoint);
  root->args = usageArgs(cli::noArgs());
  root->silenceErrors = true;
  root->silenceUsage = true;
  root->run = [&app](cli::Command& self, const cli::Args&) {
    if (app.Flags.versionAsked) return printVersion(app);
    return self.help();
  };
  root->setOut(app.Out);
  root->setErr(app.Err);

  auto& flags = root->persistentFlags();
  flags.addString("host", 0, &app.Flags.host, "",
                  std::string("API host (default: $PLOVRIN_HOST, the signed-in host, or ") +
                      build::kDefaultEndpoint + ")");
  flags.addString(
      "token", 0, &app.Flags.token, "",
      "access token to use for this run only, nothing read from or written to the config (default: "
      "$PLOVRIN_TOKEN)");
  flags.addBool("json", 0, &app.Output.asJSON, false, "print machine-readable JSON instead of a table");
  flags.addString("jq", 0, &app.Output.jq, "",
                  "filter the JSON output with a jq expression; texts it gives are printed as they are");
  // The root's own: the word scripts and people try first, answered as `plovrin version` does.
  root->flags().addBool("version", 0, &app.Flags.versionAsked, false, "print this plovrin's version");

  root->flagErrorFunc = [](cli::Command&, const Error& err) { return exitError(ExitCode::usage, err); };
  root->persistentPreRun = [&app](cli::Command& command, const cli::Args&) -> Status {
    if (app.Output.asJSON && app.Output.quiet)
      return exitError(ExitCode::usage, Error("give --json or --quiet, not both"));
    PLOVRIN_CHECK(app.Output.prepareJq(command));
    return app.connect();
  };

  // Each family is built, and given its completion of names, when the arguments go into it.
  addCommands(app, *root);
  return root;
}

int Execute(int argc, char** argv) {
#ifdef _WIN32
  std::ios::sync_with_stdio(false);
#else
  // Standard output goes out in blocks, even to a terminal: when a command flushes it
  // (Output::flushOut) or the block is full. The C library's stream holds the block, in a buffer
  // that costs nothing until written to; the C++ streams' own buffers (sync_with_stdio(false))
  // would be six allocations of 8 to 32 KiB at every start, the wide streams' among them, and a
  // page fault or more each.
  static char stdoutBlock[64 * 1024];
  std::setvbuf(stdout, stdoutBlock, _IOFBF, sizeof stdoutBlock);
#endif
  App app(std::cin, std::cout, std::cerr, platform::processEnvironment());
  app.OpenBrowser = platform::openBrowser;
  auto ctx = Context::background();
  // Ctrl+C cancels the run once it talks to the service, waits or takes the terminal; until then
  // it ends the process as it ends any program, and nothing has been sent that could be cut short.
  // The watcher is started on the main thread in all three cases: it blocks the signal in the
  // thread that starts it and in the threads started after it.
  auto watchInterrupts = [ctx, once = std::make_shared<std::once_flag>()] {
    std::call_once(*once, [&ctx] { platform::cancelOnInterrupt(ctx); });
  };
  app.BeforeFirstRequest = watchInterrupts;
  app.Wait = [watchInterrupts](const Context& waiting, std::chrono::milliseconds duration) {
    watchInterrupts();
    return waiting.sleep(duration);
  };
  app.InputIsTerminal = platform::stdinIsTerminal;
  app.OutputIsTerminal = platform::stdoutIsTerminal;
  app.ErrorIsTerminal = platform::stderrIsTerminal;
  app.ExecutablePath = platform::executablePath;
  app.RunProgram = platform::runProgram;
  app.Credentials = platform::systemCredentialStore();
  app.RunTUI = [&app, watchInterrupts](const tui::Options& options) {
    watchInterrupts();
    return tui::Run(options, app.Env);
  };
  auto root = NewRootCommand(app);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run(app, *root, ctx, args);
}

}  // namespace plovrin
