// Where a kept sign-in's tokens are: in the configuration file (the default, and the only place
// before --secure-storage), or in the system's credential store with the file naming it
// ("tokenStorage": "system", config/token_store.h). Every message about the store says what is
// missing and how to go on without it.
#include <fmt/format.h>

#include "config/token_store.h"
#include "frame/app.h"

namespace plovrin {

namespace {

const char* const kStoreWords = "the system's credential store";

// A build or a test that gives the App no store still answers, as a store that cannot be reached.
class NoCredentialStore : public platform::CredentialStore {
 public:
  std::string name() const override { return "no credential store"; }
  Status store(const platform::CredentialKey&, const std::string&) override { return missing(); }
  Result<std::optional<std::string>> read(const platform::CredentialKey&) override { return missing(); }
  Status remove(const platform::CredentialKey&) override { return missing(); }

 private:
  static Error missing() { return Error("this plovrin has no credential store"); }
};

platform::CredentialStore& storeOf(const App& app) {
  static NoCredentialStore none;
  return app.Credentials ? *app.Credentials : none;
}

bool sameEntry(const Config& a, const Config& b) { return a.Host == b.Host && a.Username == b.Username; }

bool inStore(const Config& config) { return !config.TokenStorage.empty(); }

// What a sign-in that asked for the store gets when it cannot be used: the file is not touched.
Error storeUnusable(const Error& cause) {
  return Error(
      fmt::format("the tokens cannot be kept in {} ({}). Run `plovrin auth login --insecure-storage` "
                  "to keep them in the config file instead, as without --secure-storage",
                  kStoreWords, cause.message()),
      nullptr, cause);
}

}  // namespace

Status App::readKeptTokens(plovrin::Config& config) {
  if (!inStore(config)) return ok();
  config.Token.clear();
  config.RefreshToken.clear();
  auto found = readStoredTokens(storeOf(*this), config);
  if (!found) {
    return Error(fmt::format("the tokens cannot be read from {} ({}). Run the command again once it can be "
                             "reached, or sign in with `plovrin auth login --insecure-storage` to keep them "
                             "in the config file",
                             kStoreWords, found.error().message()),
                 nullptr, found.error());
  }
  if (!*found) {
    return exitError(
        ExitCode::signedOut,
        errorf("you are not signed in: the config file keeps the tokens in {}, which has none for "
               "@{} at {}. Run `plovrin auth login --secure-storage`",
               kStoreWords, config.Username, config.Host));
  }
  return ok();
}

Status App::checkTokenStore() {
  // Any question shows whether the store answers; a key no sign-in has asks for nothing real.
  auto asked = storeOf(*this).read({ConfigFile ? ConfigFile->Host : "", ""});
  if (!asked) return storeUnusable(asked.error());
  return ok();
}

Status App::keepSignIn(const plovrin::Config& next) {
  const plovrin::Config before = ConfigFile ? *ConfigFile : plovrin::Config{};
  auto& store = storeOf(*this);
  // The store first: when it fails, the file still names the sign-in before, as it was.
  if (inStore(next)) {
    auto stored = storeTokens(store, next);
    if (!stored) return storeUnusable(stored.error());
  }
  auto saved = next.Save(Env);
  if (!saved) {
    // The file names the sign-in before; an entry made for this one would be left behind.
    if (inStore(next) && !(inStore(before) && sameEntry(before, next))) (void)store.remove(tokenKey(next));
    return wrap("save sign-in: ", saved.error());
  }
  // The sign-in replaced had its own entry: the file no longer leads to it, so it goes. A store
  // that cannot be reached now keeps it; the new sign-in does not depend on that.
  if (inStore(before) && !(inStore(next) && sameEntry(before, next))) (void)store.remove(tokenKey(before));
  ConfigFile = next;
  return ok();
}

Status App::forgetStoredTokens() {
  if (!ConfigFile || !inStore(*ConfigFile)) return ok();
  auto removed = storeOf(*this).remove(tokenKey(*ConfigFile));
  if (!removed) {
    return Error(
        fmt::format("the tokens cannot be removed from {} ({}), so the sign-in is kept. Run `plovrin "
                    "auth logout` again once it can be reached",
                    kStoreWords, removed.error().message()),
        nullptr, removed.error());
  }
  return ok();
}

std::string App::tokensPlace() const {
  if (ConfigFile && inStore(*ConfigFile)) return fmt::format("{} ({})", kStoreWords, storeOf(*this).name());
  auto path = Path(Env);
  return path ? "the config file " + *path : "the config file";
}

}  // namespace plovrin
