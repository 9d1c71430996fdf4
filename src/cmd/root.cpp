// The frame: the entry point, exit codes, the root command with its global flags, connecting to
// the service, the sign-in check and keeping a sign-in.
#include <nlohmann/json.hpp>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "api/service_error.h"
#include "build_info.h"
#include "cmd/app.h"
#include "cmd/commands.h"
#include "cmd/root_help.h"
#include "platform/platform.h"

namespace plovrin {

App::App(std::istream& in, std::ostream& out, std::ostream& err, platform::Environment env)
    : In(in), Out(out), Err(err), Env(std::move(env)), Now([] { return std::chrono::system_clock::now(); }) {}

App::~App() = default;

// ---- Exit codes ------------------------------------------------------------------------------

int exitCode(const Error& err) {
  if (auto* exit = errorAs<ExitError>(err)) return exit->code;
  if (auto* service = errorAs<api::ServiceError>(err)) {
    if (service->Status == 401) return 4;
    if (service->Status == 404) return 5;
  }
  return 1;
}

int run(App& app, cli::Command& root, const Context& ctx, const std::vector<std::string>& args) {
  auto result = root.execute(ctx, args);
  app.Out.flush();
  if (result) return 0;
  const Error& err = result.error();
  // Given up with Ctrl+C: the shell's usual code, and no error line for what the user asked.
  if (ctx.cancelled() && errorAs<CancelledError>(err)) return 130;
  int code = exitCode(err);
  auto* service = errorAs<api::ServiceError>(err);
  if (code == 4 && service && service->Status == 401) {
    app.Err << "Error: you are not signed in, or the token is no longer valid. Run `plovrin auth login`, or pass a "
               "valid --token.\n";
  } else if (code == 5 && service && service->Status == 404) {
    app.Err << "Error: not found: no such id, or it is not visible to you. `plovrin search` finds ids.\n";
  } else {
    app.Err << "Error: " << err.message() << '\n';
  }
  if (code == 2) app.Err << "Run `plovrin --help` or `plovrin <command> --help` for usage.\n";
  app.Err.flush();
  return code;
}

cli::ArgsValidator usageArgs(cli::ArgsValidator validator) {
  return [validator = std::move(validator)](const cli::Command& command, const cli::Args& args) -> Status {
    auto checked = validator(command, args);
    if (!checked) return exitError(2, checked.error());
    return ok();
  };
}

std::unique_ptr<cli::Command> group(std::string use, std::string shortHelp, std::vector<std::string> aliases) {
  auto command = std::make_unique<cli::Command>();
  command->use = std::move(use);
  command->shortHelp = std::move(shortHelp);
  command->aliases = std::move(aliases);
  command->args = usageArgs(cli::noArgs());
  command->run = [](cli::Command& self, const cli::Args&) { return self.help(); };
  return command;
}

// ---- Connecting ------------------------------------------------------------------------------

std::shared_ptr<api::Client> App::newClient(const std::string& host, const std::string& token) const {
  std::string base = host;
  while (!base.empty() && base.back() == '/') base.pop_back();
  api::ClientOptions options;
  options.BaseURL = base;
  options.Token = token;
  options.Locale = Env("PLOVRIN_LOCALE");
  options.UserAgent = "plovrin-cli";
  options.Timeout = std::chrono::seconds(30);
  return std::make_shared<api::Client>(std::move(options));
}

Status App::connect() {
  std::string given = !token.empty() ? token : Env("PLOVRIN_TOKEN");
  if (!given.empty()) {
    stateless = true;
    tokenSource = !token.empty() ? "--token" : "PLOVRIN_TOKEN";
    std::string chosen = !host.empty() ? host : Env("PLOVRIN_HOST");
    if (chosen.empty()) chosen = build::kDefaultEndpoint;
    Config = plovrin::Config{chosen, given, "", ""};
    Client = newClient(chosen, given);
    return ok();
  }
  if (!Config) {
    auto loaded = Load(Env);
    if (!loaded) return wrap("read config: ", loaded.error());
    Config = std::move(*loaded);
  }
  std::string chosen = !host.empty() ? host : Env("PLOVRIN_HOST");
  if (chosen.empty()) chosen = Config->Host;
  Client = newClient(chosen, "");
  // The kept tokens belong to the kept host only; any other host runs unauthenticated.
  if (chosen == Config->Host) Client->setTokens({Config->Token, Config->RefreshToken});
  Client->Renewed = [this](const api::Tokens& renewed) { (void)keepTokens(renewed); };
  return ok();
}

Status App::requireSignIn() const {
  if (Client && !Client->token().empty()) return ok();
  static const Error signedOut = exitError(
      4, Error("you are not signed in. Run `plovrin auth login`, or pass --token or PLOVRIN_TOKEN"));
  return signedOut;
}

Status App::keepTokens(const api::Tokens& tokens) {
  if (!Config) Config = plovrin::Config{};
  Config->Token = tokens.AccessToken;
  Config->RefreshToken = tokens.RefreshToken;
  auto saved = Config->Save(Env);
  if (!saved) return wrap("save sign-in: ", saved.error());
  return ok();
}

Result<api::Account> App::saveSignIn(const Context& ctx, const api::Tokens& tokens) {
  Client->setTokens(tokens);
  auto account = Client->Me(ctx);
  if (!account) return account.error();
  if (!stateless) {
    if (!Config) Config = plovrin::Config{};
    Config->Host = Client->BaseURL;
    Config->Username = account->Username;
    PLOVRIN_CHECK(keepTokens(tokens));
  }
  return account;
}

bool App::isTerminal() const {
  if (!InputIsTerminal || !OutputIsTerminal) return false;
  return InputIsTerminal() && OutputIsTerminal();
}

Status App::interactive() {
  if (!RunTUI) return Error("the interactive mode is not part of this build yet; use the commands, such as `plovrin categories list`");
  tui::Options options;
  options.Client = Client;
  options.SignedIn = [this](const api::Tokens& tokens) -> Status {
    auto account = saveSignIn(Context::background(), tokens);
    if (!account) return account.error();
    return ok();
  };
  options.OpenBrowser = OpenBrowser;
  return RunTUI(options);
}

// ---- The root command ------------------------------------------------------------------------

std::unique_ptr<cli::Command> newUICommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  command->use = "ui";
  command->shortHelp = "Open the interactive mode: browse, rate and search from the keyboard";
  command->longHelp = kUILongHelp;
  command->example = "  plovrin ui";
  command->args = usageArgs(cli::noArgs());
  command->run = [&app](cli::Command&, const cli::Args&) -> Status {
    if (!app.isTerminal()) {
      return usageErrorf(
          "the interactive mode needs a terminal; in scripts, run a command such as `plovrin categories list`");
    }
    return app.interactive();
  };
  return command;
}

std::unique_ptr<cli::Command> newVersionCommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  command->use = "version";
  command->shortHelp = "Print this plovrin's version";
  command->longHelp = "Print this plovrin's version. A build made from the source says \"dev\".";
  command->example = "  plovrin version\n  plovrin version --json";
  command->args = usageArgs(cli::noArgs());
  command->run = [&app](cli::Command&, const cli::Args&) -> Status {
    Json version = Json::object();
    version["platform"] = build::kPlatform;
    version["version"] = build::kVersion;
    auto printed = app.printJSON(version);
    if (!printed) return printed.error();
    if (!*printed) app.Out << "plovrin " << build::kVersion << '\n';
    return ok();
  };
  return command;
}

std::unique_ptr<cli::Command> NewRootCommand(App& app) {
  auto root = std::make_unique<cli::Command>();
  root->use = "plovrin";
  root->shortHelp = "Rate, track and browse your Plovrin from the terminal";
  root->longHelp = rootLongHelp(build::kDefaultEndpoint);
  root->args = usageArgs(cli::noArgs());
  root->silenceErrors = true;
  root->silenceUsage = true;
  root->run = [](cli::Command& self, const cli::Args&) { return self.help(); };
  root->setOut(app.Out);
  root->setErr(app.Err);

  auto& flags = root->persistentFlags();
  flags.addString("host", 0, &app.host, "",
                  std::string("API host (default: $PLOVRIN_HOST, the signed-in host, or ") + build::kDefaultEndpoint + ")");
  flags.addString("token", 0, &app.token, "",
                  "access token to use for this run only, nothing read from or written to the config (default: "
                  "$PLOVRIN_TOKEN)");
  flags.addBool("json", 0, &app.asJSON, false, "print machine-readable JSON instead of a table");

  root->flagErrorFunc = [](cli::Command&, const Error& err) { return exitError(2, err); };
  root->persistentPreRun = [&app](cli::Command&, const cli::Args&) -> Status {
    if (app.asJSON && app.quiet) return exitError(2, Error("give --json or --quiet, not both"));
    return app.connect();
  };

  addCommands(app, *root);
  return root;
}

namespace {

// Ctrl+C cancels the run's context, so a wait or a request in flight ends at once and nothing is
// left half-done; a second Ctrl+C ends the process on the spot. SIGINT is blocked in every thread
// and taken by one watcher thread, which may then use locks freely.
void cancelOnInterrupt(const Context& ctx) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &interrupt, nullptr) != 0) return;
  std::thread([interrupt, ctx] {
    int signal = 0;
    if (sigwait(&interrupt, &signal) != 0) return;
    ctx.cancel();
    if (sigwait(&interrupt, &signal) == 0) std::_Exit(130);
  }).detach();
}

}  // namespace

int Execute(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  App app(std::cin, std::cout, std::cerr, platform::processEnvironment());
  app.OpenBrowser = platform::openBrowser;
  app.Wait = [](const Context& ctx, std::chrono::milliseconds duration) { return ctx.sleep(duration); };
  app.InputIsTerminal = platform::stdinIsTerminal;
  app.OutputIsTerminal = platform::stdoutIsTerminal;
  auto root = NewRootCommand(app);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto ctx = Context::background();
  cancelOnInterrupt(ctx);
  return run(app, *root, ctx, args);
}

}  // namespace plovrin
