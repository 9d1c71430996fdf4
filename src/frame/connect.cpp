// Connecting to the service: the transport and the Client, the kept sign-in, the sign-in check,
// keeping new tokens, and what may be shown of a secret.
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
#include "config/token_store.h"
#include "frame/app.h"
#include "platform/platform.h"
#include "tui/run.h"

namespace plovrin {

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
  std::string given = !Flags.token.empty() ? Flags.token : Env("PLOVRIN_TOKEN");
  if (!given.empty()) {
    Flags.stateless = true;
    Flags.tokenSource = !Flags.token.empty() ? "--token" : "PLOVRIN_TOKEN";
    std::string chosen = !Flags.host.empty() ? Flags.host : Env("PLOVRIN_HOST");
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
  std::string chosen = !Flags.host.empty() ? Flags.host : Env("PLOVRIN_HOST");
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
  held.push_back(Flags.token);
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
  if (!Flags.stateless) {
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

}  // namespace plovrin
