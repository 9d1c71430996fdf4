// The frame: the entry point, exit codes, the root command with its global flags, connecting to
// the service, the sign-in check and keeping a sign-in.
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
#include "cmd/app.h"
#include "cmd/commands.h"
#include "cmd/jq_filter.h"
#include "cmd/name_completion.h"
#include "cmd/root_help.h"
#include "config/token_store.h"
#include "platform/child_process.h"
#include "platform/platform.h"
#include "tui/run.h"

namespace plovrin {

App::App(std::istream& in, std::ostream& out, std::ostream& err, platform::Environment env)
    : outText_(out.rdbuf()),
      errText_(err.rdbuf()),
      visibleOut_(&outText_),
      visibleErr_(&errText_),
      In(in),
      Out(visibleOut_),
      Err(visibleErr_),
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
  auto flushed = app.flushOut();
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

// ---- Connecting ------------------------------------------------------------------------------

std::shared_ptr<api::Transport> App::newTransport() const {
  auto transport = api::newDefaultTransport();
  auto trace = api::traceOptionsOf(Env("PLOVRIN_DEBUG"));
  if (!trace) return transport;
  // The trace hides what it sees travel as a secret; every token the run holds is hidden too, wherever
  // it shows (a reply that echoes the kept refresh token before it was ever sent).
  auto toErr = [this](const std::string& line) {
    Err << redact(line) << '\n';
    Err.flush();
  };
  return api::newTracingTransport(std::move(transport), toErr, *trace);
}

std::shared_ptr<api::Client> App::newClient(const std::string& host, const std::string& token) const {
  api::ClientOptions options;
  options.BaseURL = host;  // the Client drops trailing "/"
  options.Token = token;
  options.Locale = Env("PLOVRIN_LOCALE");
  options.UserAgent = "plovrin-cli";
  options.Timeout = std::chrono::seconds(30);
  options.Transport = api::withFirstSend(newTransport(), BeforeFirstRequest);
  return std::make_shared<api::Client>(std::move(options));
}

Status App::connect() {
  std::string given = !token.empty() ? token : Env("PLOVRIN_TOKEN");
  if (!given.empty()) {
    stateless = true;
    tokenSource = !token.empty() ? "--token" : "PLOVRIN_TOKEN";
    std::string chosen = !host.empty() ? host : Env("PLOVRIN_HOST");
    if (chosen.empty()) chosen = build::kDefaultEndpoint;
    ConfigFile = plovrin::Config{chosen, given, "", ""};
    Client = newClient(chosen, given);
    return ok();
  }
  if (!ConfigFile) {
    auto loaded = Load(Env);
    if (!loaded) return unreadableConfig(loaded.error());
    ConfigFile = std::move(*loaded);
  }
  std::string chosen = !host.empty() ? host : Env("PLOVRIN_HOST");
  if (chosen.empty()) chosen = ConfigFile->Host;
  Client = newClient(chosen, "");
  // The kept tokens belong to the kept host only; any other host runs unauthenticated (until a
  // sign-in of this run, which the hooks below then keep).
  if (chosen == ConfigFile->Host) {
    // Tokens kept in the credential store are read from there; when they cannot be, the run goes on
    // signed out and the sign-in check says why.
    if (auto read = readKeptTokens(*ConfigFile); !read) tokensUnread_ = read.error();
    Client->setTokens({ConfigFile->Token, ConfigFile->RefreshToken});
    // Renewal replaces these; an error may still quote the ones the run started with.
    keptSecrets_ = {ConfigFile->Token, ConfigFile->RefreshToken};
  }
  Client->Renewed = [this](const api::Tokens& renewed) {
    // The run goes on with the new pair; but the refresh token it replaced is used up, so the
    // next run would be signed out without a word.
    auto kept = keepTokens(renewed);
    if (!kept && !renewalUnsavedSaid_) {
      renewalUnsavedSaid_ = true;
      Err << "Warning: the renewed sign-in could not be saved (" << kept.error().message()
          << "); the next run will need `plovrin auth login`.\n";
    }
  };
  Client->Reload = [this]() -> std::optional<api::Tokens> {
    auto loaded = Load(Env);
    if (!loaded || loaded->Host != ConfigFile->Host || !readKeptTokens(*loaded) || loaded->Token.empty()) {
      return std::nullopt;
    }
    ConfigFile = std::move(*loaded);
    return api::Tokens{ConfigFile->Token, ConfigFile->RefreshToken};
  };
  return ok();
}

Error App::unreadableConfig(const Error& cause) const {
  auto path = Path(Env);
  std::string where = path ? *path : "the configuration file";
  return Error(fmt::format("read config: {}. To start over, remove {} and run `plovrin auth login`.",
                           cause.message(), where),
               nullptr, cause);
}

std::string App::redact(std::string_view text) const {
  std::vector<std::string> held = keptSecrets_;
  held.push_back(token);
  held.push_back(Env("PLOVRIN_TOKEN"));
  if (ConfigFile) {
    held.push_back(ConfigFile->Token);
    held.push_back(ConfigFile->RefreshToken);
  }
  if (Client) {
    held.push_back(Client->token());
    held.push_back(Client->refreshToken());
  }
  std::string out(text);
  for (const auto& secret : held) {
    // A token is long; a short value is no secret worth hiding, and would blank ordinary words.
    if (secret.size() < 8) continue;
    for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret, at)) {
      out.replace(at, secret.size(), "[redacted]");
    }
  }
  return out;
}

Status App::flushOut() {
  Out.flush();
  if (Out) return ok();
  const int reason = outText_.failure();
  return Error(std::string("write stdout: ") +
               (reason != 0 ? std::strerror(reason) : "the output stream failed"));
}

Status App::requireSignIn() const {
  if (Client && !Client->token().empty()) return ok();
  if (tokensUnread_) return *tokensUnread_;
  static const Error signedOut =
      exitError(ExitCode::signedOut,
                Error("you are not signed in. Run `plovrin auth login`, or pass --token or PLOVRIN_TOKEN"));
  return signedOut;
}

Status App::keepTokens(const api::Tokens& tokens) {
  if (!ConfigFile) ConfigFile = plovrin::Config{};
  ConfigFile->Token = tokens.AccessToken;
  ConfigFile->RefreshToken = tokens.RefreshToken;
  // Tokens kept in the credential store are replaced there; the file, which names only the store,
  // stays as it is.
  if (!ConfigFile->TokenStorage.empty()) {
    if (!Credentials) return Error("save sign-in: this plovrin has no credential store");
    auto stored = storeTokens(*Credentials, *ConfigFile);
    if (!stored) return wrap("save sign-in: ", stored.error());
    return ok();
  }
  auto saved = ConfigFile->Save(Env);
  if (!saved) return wrap("save sign-in: ", saved.error());
  return ok();
}

Result<api::Account> App::saveSignIn(const Context& ctx, const api::Tokens& tokens,
                                     std::optional<std::string> storage) {
  Client->setTokens(tokens);
  auto account = Client->Me(ctx);
  if (!account) return account.error();
  if (!stateless) {
    plovrin::Config next = ConfigFile ? *ConfigFile : plovrin::Config{};
    next.Host = Client->BaseURL;
    next.Username = account->Username;
    next.Token = tokens.AccessToken;
    next.RefreshToken = tokens.RefreshToken;
    if (storage) next.TokenStorage = *storage;
    PLOVRIN_CHECK(keepSignIn(next));
    tokensUnread_.reset();
  }
  return account;
}

bool App::isTerminal() const {
  if (!InputIsTerminal || !OutputIsTerminal) return false;
  return InputIsTerminal() && OutputIsTerminal();
}

Status App::interactive() {
  if (!RunTUI)
    return Error(
        "the interactive mode is not part of this build yet; use the commands, such as `plovrin categories "
        "list`");
  tui::Options options;
  options.Client = Client;
  options.SignedIn = [this](const api::Tokens& tokens) -> Status {
    PLOVRIN_CHECK(saveSignIn(Context::background(), tokens));
    return ok();
  };
  options.OpenBrowser = OpenBrowser;
  options.Wait = Wait;
  options.Now = Now;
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
          "the interactive mode needs a terminal; in scripts, run a command such as `plovrin categories "
          "list`");
    }
    return app.interactive();
  };
  return command;
}

namespace {
// What `plovrin version` and `plovrin --version` print.
Status printVersion(App& app) {
  Json version = Json::object();
  version["platform"] = build::kPlatform;
  version["version"] = app.Version;
  PLOVRIN_TRY(auto printed, app.printJSON(version));
  if (!printed) app.Out << "plovrin " << app.Version << '\n';
  return ok();
}
}  // namespace

std::unique_ptr<cli::Command> newVersionCommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  command->use = "version";
  command->shortHelp = "Print this plovrin's version";
  command->longHelp = "Print this plovrin's version. A build made from the source says \"dev\".";
  command->example = "  plovrin version\n  plovrin version --json";
  command->args = usageArgs(cli::noArgs());
  command->run = [&app](cli::Command&, const cli::Args&) { return printVersion(app); };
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
  root->run = [&app](cli::Command& self, const cli::Args&) {
    if (app.versionAsked) return printVersion(app);
    return self.help();
  };
  root->setOut(app.Out);
  root->setErr(app.Err);

  auto& flags = root->persistentFlags();
  flags.addString("host", 0, &app.host, "",
                  std::string("API host (default: $PLOVRIN_HOST, the signed-in host, or ") +
                      build::kDefaultEndpoint + ")");
  flags.addString(
      "token", 0, &app.token, "",
      "access token to use for this run only, nothing read from or written to the config (default: "
      "$PLOVRIN_TOKEN)");
  flags.addBool("json", 0, &app.asJSON, false, "print machine-readable JSON instead of a table");
  flags.addString("jq", 0, &app.jq, "",
                  "filter the JSON output with a jq expression; texts it gives are printed as they are");
  // The root's own: the word scripts and people try first, answered as `plovrin version` does.
  root->flags().addBool("version", 0, &app.versionAsked, false, "print this plovrin's version");

  root->flagErrorFunc = [](cli::Command&, const Error& err) { return exitError(ExitCode::usage, err); };
  root->persistentPreRun = [&app](cli::Command& command, const cli::Args&) -> Status {
    if (app.asJSON && app.quiet) return exitError(ExitCode::usage, Error("give --json or --quiet, not both"));
    PLOVRIN_CHECK(app.prepareJq(command));
    return app.connect();
  };

  addCommands(app, *root);
  addNameCompletion(app, *root);
  return root;
}

int Execute(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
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
