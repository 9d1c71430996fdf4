// The auth group: signing this computer in with a device code approved in the browser, seeing
// who is signed in, printing a fresh token for scripts, and signing out.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/signin.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/name_cache.h"
#include "support/record_codec.h"

namespace plovrin {

namespace {

constexpr const char* kLoginLongHelp =
    "Sign in without typing a password here: the command shows a code and opens Plovrin in\n"
    "your browser, where you approve it with the account you are signed in to. The sign-in is then kept\n"
    "for this computer: its tokens in the config file, or with --secure-storage in the system's\n"
    "credential store (the Secret Service on Linux, the Credential Manager on Windows), the config file\n"
    "then only saying that they are there.\n"
    "\n"
    "The code can be approved from any device: with --no-browser, or without a terminal, the address\n"
    "and the code are only printed.";

constexpr const char* kLogoutLongHelp =
    "Sign this computer out: the sign-in is ended on the server and removed from the config file\n"
    "(and from the system's credential store, when its tokens are kept there).\n"
    "With --token or PLOVRIN_TOKEN, that token is revoked and the config file is left alone.";

constexpr const char* kTokenLongHelp =
    "Print an access token for this sign-in, renewed first so it lasts as long as it can\n"
    "(about an hour). Give it to another run with --token or PLOVRIN_TOKEN; that run reads and writes\n"
    "nothing in the config file.";

std::unique_ptr<cli::Command> newAuthSubcommand(std::string use, std::string shortHelp, std::string longHelp,
                                                std::string example) {
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example), cli::noArgs());
  command->longHelp = std::move(longHelp);
  return command;
}

struct loginOptions {
  bool noBrowser = false;
  bool secureStorage = false;    // the tokens in the system's credential store
  bool insecureStorage = false;  // the tokens in the config file, as without either flag
};

Status login(App& app, const Context& ctx, const loginOptions& options) {
  if (app.Flags.stateless) {
    return usageErrorf(
        "a token is already given with {}; `auth login` keeps a sign-in in the config file, so run it "
        "without one",
        app.Flags.tokenSource);
  }
  if (options.secureStorage && options.insecureStorage) {
    return usageErrorf("give --secure-storage or --insecure-storage, not both");
  }
  // A store that cannot be used fails the sign-in before a code is asked for and approved in vain.
  if (options.secureStorage) PLOVRIN_CHECK(app.checkTokenStore());
  PLOVRIN_TRY(auto code, api::StartSignIn(*app.Client, ctx));

  app.Err << "Approve this code in your browser to sign in:\n\n"
          << "    " << code.Display() << "    " << code.VerificationURI << "\n\n";
  // Without a terminal nobody sits at this computer to see a browser open.
  const bool canOpen = !options.noBrowser && app.InputIsTerminal && app.InputIsTerminal() && app.OpenBrowser;
  if (canOpen && app.OpenBrowser(code.VerificationURIComplete)) {
    app.Err << "Your browser is opening with the code filled in.\n";
  }
  app.Err << "Waiting for the approval\u2026 (Ctrl+C to give up)\n";
  app.Err.flush();

  PLOVRIN_TRY(auto tokens, api::WaitForSignIn(*app.Client, ctx, code, app.Wait));
  PLOVRIN_TRY(auto account,
              app.saveSignIn(ctx, tokens, options.secureStorage ? kSystemTokenStorage : std::string()));
  app.Out << fmt::format("Signed in as {} (@{}).\n", account.Name, account.Username);
  return ok();
}

Status logout(App& app, const Context& ctx) {
  if (app.Flags.stateless) {
    PLOVRIN_CHECK(api::Logout(*app.Client, ctx));
    app.Out << "Signed out: the token is revoked.\n";
    return ok();
  }
  // Tokens in the credential store go first: when it cannot be reached, nothing has changed yet.
  PLOVRIN_CHECK(app.forgetStoredTokens());
  // An expired or already ended sign-in must still be removable, so the server's answer does
  // not matter here.
  if (!app.Client->token().empty()) (void)api::Logout(*app.Client, ctx);
  // A sign-in renewed on the way to the server has just kept its new pair in the store.
  PLOVRIN_CHECK(app.forgetStoredTokens());
  if (!app.ConfigFile) app.ConfigFile = plovrin::Config{};
  app.ConfigFile->Token.clear();
  app.ConfigFile->RefreshToken.clear();
  app.ConfigFile->Username.clear();
  app.ConfigFile->TokenStorage.clear();
  PLOVRIN_CHECK(app.ConfigFile->Save(app.Env));
  // The names kept for completion are the account's too.
  clearNameCache(app.Env);
  app.Out << "Signed out.\n";
  return ok();
}

Status status(App& app, const Context& ctx) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto account, app.Client->Me(ctx));
  PLOVRIN_TRY(auto printed, app.Output.printJSON(toJSON(account)));
  if (printed) return ok();
  std::string source =
      app.Flags.stateless ? fmt::format(" with the token from {}", app.Flags.tokenSource) : "";
  app.Out << fmt::format("Signed in to {} as {} (@{}, {}){}.\n", app.Client->BaseURL, account.Name,
                         account.Username, account.Email, source);
  if (!app.Flags.stateless) app.Out << fmt::format("The tokens are kept in {}.\n", app.tokensPlace());
  return ok();
}

Status token(App& app, const Context& ctx) {
  PLOVRIN_CHECK(app.requireSignIn());
  // Reading the account proves the token, and renews it first when the service refuses it.
  PLOVRIN_CHECK(app.Client->Me(ctx));
  app.Out << app.Client->token() << '\n';
  return ok();
}

}  // namespace

std::unique_ptr<cli::Command> newAuthCommand(App& app) {
  auto auth = group("auth", "Sign in, sign out and see who you are");

  auto login = newAuthSubcommand(
      "login", "Sign in by approving a code in your browser", kLoginLongHelp,
      "  plovrin auth login\n  plovrin auth login --no-browser\n  plovrin auth login --secure-storage");
  auto options = std::make_shared<loginOptions>();
  login->flags().addBool("no-browser", 0, &options->noBrowser, false, "only print the address and the code");
  login->flags().addBool("secure-storage", 0, &options->secureStorage, false,
                         "keep the tokens in the system's credential store, not in the config file");
  login->flags().addBool("insecure-storage", 0, &options->insecureStorage, false,
                         "keep the tokens in the config file (the default)");
  login->run = [&app, options](cli::Command& self, const cli::Args&) {
    return plovrin::login(app, self.context(), *options);
  };
  auth->add(std::move(login));

  auto logout = newAuthSubcommand("logout", "Sign out and forget the token", kLogoutLongHelp,
                                  "  plovrin auth logout\n  plovrin auth logout --token \"$TOKEN\"");
  logout->run = [&app](cli::Command& self, const cli::Args&) { return plovrin::logout(app, self.context()); };
  auth->add(std::move(logout));

  auto status = newAuthSubcommand("status", "Show which account and host you are signed in to", "",
                                  "  plovrin auth status\n  plovrin auth status --json");
  status->run = [&app](cli::Command& self, const cli::Args&) { return plovrin::status(app, self.context()); };
  auth->add(std::move(status));

  auto token = newAuthSubcommand("token", "Print a fresh access token, to hand to another run",
                                 kTokenLongHelp, "  PLOVRIN_TOKEN=$(plovrin auth token) some-script");
  token->run = [&app](cli::Command& self, const cli::Args&) { return plovrin::token(app, self.context()); };
  auth->add(std::move(token));
  return auth;
}

}  // namespace plovrin
