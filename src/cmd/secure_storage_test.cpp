// Sign-ins whose tokens are kept in the system's credential store (`auth login --secure-storage`):
// the file then names only the store, every command reads the tokens from there and renewals
// replace them there, and a store that cannot be used fails with the file left as it was. The
// store is one in memory (support/fake_credential_store.h); tests/keyring runs the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "config/config.h"
#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/command_test.h"
#include "support/fake_credential_store.h"
#include "support/runner.h"

namespace plovrin {
namespace secure_storage_test {

// The answer to /v1/me. Its username also becomes part of the store key, so it has to agree with
// the default of entry().
const char* const kMara =
    R"({"data": {"name": "Mara Voss", "username": "mara", "email": "mara@example.com"}})";
// The reason the fake store gives for failing. The tests expect it word for word inside the
// parentheses of the command's own message.
const char* const kUnreachable = "the Secret Service: Cannot autolaunch D-Bus without X11 $DISPLAY";

// The config file and the store both outlast a single run, so a test can prepare them, run a
// command and then look at what it left in each. Runs go through kept(), or through auth() for the
// auth subcommands, since these are what connect the command to both.
class SecureStorage : public CommandTest {
 public:
  RunResult auth(std::vector<std::string> args, RunOptions options = {}) {
    args.insert(args.begin(), "auth");
    return kept(std::move(args), std::move(options));
  }
  // A run with the test's config file and store.
  RunResult kept(std::vector<std::string> args, RunOptions options = {}) {
    // Set after the caller's own variables, so these two always point at the test's file and
    // service, while others such as PLOVRIN_TOKEN pass through.
    options.env["PLOVRIN_CONFIG"] = configPath();
    options.env["PLOVRIN_HOST"] = service.url();
    // The caller's setup is taken out before options.setup is overwritten, or it would be lost. It
    // runs after the store is in place, so it can still change what the app was given.
    auto given = std::move(options.setup);
    options.setup = [this, given](App& app) {
      app.Credentials = store;
      if (given) given(app);
    };
    return runPlovrin(args, options);
  }

  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before the next run reads it.
  void keep(const std::string& text) { std::ofstream(configPath()) << text; }
  void keep(const Config& config) { keep(encodeConfig(config)); }
  // Mara's sign-in with its tokens in the store.
  void keepInStore(const std::string& token = "acc", const std::string& refresh = "ref") {
    keep(Config{service.url(), "", "", "mara", kSystemTokenStorage});
    // One entry holds both tokens as a JSON object, so a renewal replaces the pair together.
    // stored() parses this same form.
    store->entries[entry()] = nlohmann::json{{"token", token}, {"refreshToken", refresh}}.dump();
  }
  // The key joins username and host, so two accounts on one host have separate entries and signing
  // in as one does not overwrite the other.
  std::string entry(const std::string& username = "mara") const { return username + "@" + service.url(); }
  // Throws when the account has no entry, so a missing one fails the test instead of reading as
  // empty.
  nlohmann::json stored(const std::string& username = "mara") const {
    return nlohmann::json::parse(store->entries.at(entry(username)));
  }
  // A missing file gives nullopt and an empty file gives "", so a test can tell a file never
  // created from one that was emptied.
  std::optional<std::string> configText() const {
    if (!std::filesystem::exists(configPath())) return std::nullopt;
    std::ifstream file(configPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // A missing file becomes the empty string, which does not parse, so the test fails with an
  // exception. Ordered JSON compares its keys in sequence, so the order in which the file is
  // written counts as well.
  nlohmann::ordered_json configJSON() const {
    return nlohmann::ordered_json::parse(configText().value_or(""));
  }
  // The whole file expected for a sign-in kept in the store. It is compared for equality, so a
  // token key left in the file fails the test.
  nlohmann::ordered_json inStoreJSON(const std::string& username = "mara") const {
    return {{"host", service.url()}, {"username", username}, {"tokenStorage", "system"}};
  }

  // A code approved at once, for the pair acc-new and ref-new.
  void approve() {
    // These are the three requests a login makes: the code, the tokens, then whose sign-in it is.
    // The token route approves at the first poll, so no run waits through pending answers.
    service.on("POST", "/oauth/device/code",
               FakeService::json(200, R"({"device_code": "dev", "user_code": "wdjb7x2k",
                 "verification_uri": "https://plovrin.example/device", "interval": 1})"));
    service.on("POST", "/oauth/token",
               FakeService::json(200, R"({"access_token": "acc-new", "refresh_token": "ref-new"})"));
    service.on("GET", "/v1/me", FakeService::json(200, kMara));
  }

  // Shared with the app of each run, so its entries can still be read after that run has ended,
  // and a failure set here applies to the next one.
  std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
};

// The new pair must be in one store entry and nowhere else. Neither it nor the old pair from the
// file may remain in the file or show up on stderr.
TEST_F(SecureStorage, LoginKeepsTheTokensInTheStoreAndNoneInTheFile) {
  // A sign-in kept in the file before: its tokens leave the file.
  keep(Config{service.url(), "old-acc", "old-ref", "mara"});
  approve();
  auto result = auth({"login", "--no-browser", "--secure-storage"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Signed in as Mara Voss (@mara).\n");
  EXPECT_EQ(configJSON(), inStoreJSON());
  EXPECT_EQ(stored(), (nlohmann::json{{"token", "acc-new"}, {"refreshToken", "ref-new"}}));
  EXPECT_EQ(store->entries.size(), 1u);
  for (const char* secret : {"acc-new", "ref-new", "old-acc", "old-ref"}) {
    EXPECT_EQ(configText()->find(secret), std::string::npos) << secret;
    EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
  }
}

// The first /v1/me is refused, the refresh token buys a new pair, and the second attempt succeeds.
// The printed token is therefore acc-2, not the acc that the store held at the start.
TEST_F(SecureStorage, CommandsReadTheTokensFromTheStoreAndRenewalsReplaceThemThere) {
  keepInStore();
  const auto before = configText();
  service.onSequence(
      "GET", "/v1/me",
      {FakeService::json(401, R"({"message": "Unauthenticated."})"), FakeService::json(200, kMara)});
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "acc-2", "refresh_token": "ref-2"})"));
  auto result = auth({"token"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "acc-2\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(service.requests("GET", "/v1/me")[0].header("Authorization"), "Bearer acc");
  EXPECT_EQ(service.requests("POST", "/oauth/token")[0].formValue("refresh_token"), "ref");
  EXPECT_EQ(stored(), (nlohmann::json{{"token", "acc-2"}, {"refreshToken", "ref-2"}}));
  EXPECT_EQ(configText(), before) << "the file names only the store, which renewal does not change";
}

// Two runs share one refresh token and the other run wins. This run's renewal is refused with
// invalid_grant, so it has to read the store again and carry on with the pair found there.
TEST_F(SecureStorage, ARefreshTokenUsedUpByAnotherRunTakesThePairItStored) {
  keepInStore();
  // The other run renewed first: the store holds its pair, and the old refresh token is spent.
  service.on("POST", "/oauth/token", [this](const RecordedRequest&) {
    // Writing the entry inside the reply puts the other run's renewal after this run has read the
    // store and before it learns that its token is spent.
    store->entries[entry()] = R"({"token": "acc-other", "refreshToken": "ref-other"})";
    return FakeService::json(400,
                             R"({"error": "invalid_grant", "error_description": "Token already used."})");
  });
  // Only acc-other is accepted, so success proves that the pair was read again from the store.
  service.on("GET", "/v1/me", [](const RecordedRequest& request) {
    if (request.header("Authorization") == "Bearer acc-other") return FakeService::json(200, kMara);
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  });
  auto result = auth({"token"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "acc-other\n");
  // The refused renewal must neither overwrite nor remove the other run's pair.
  EXPECT_EQ(stored()["refreshToken"], "ref-other");
}

// The service has renewed the tokens but the store does not take them. The command still finishes
// with the new pair and exits with 0. Comparing the whole of stderr is what proves that the
// warning appears once.
TEST_F(SecureStorage, ARenewalTheStoreRefusesIsSaidOnce) {
  keepInStore();
  store->refusesWrites = "the Secret Service: Cannot create an item in a locked collection";
  service.onSequence(
      "GET", "/v1/me",
      {FakeService::json(401, R"({"message": "Unauthenticated."})"), FakeService::json(200, kMara)});
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "acc-2", "refresh_token": "ref-2"})"));
  auto result = auth({"status"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(
      result.err,
      "Warning: the renewed sign-in could not be saved (save sign-in: the Secret Service: Cannot create an "
      "item in a locked collection); the next run will need `plovrin auth login`.\n");
}

// The same account is reported from both places, so the first line is the same and only the
// sentence about storage differs.
TEST_F(SecureStorage, StatusSaysWhereTheTokensAreKept) {
  service.on("GET", "/v1/me", FakeService::json(200, kMara));
  const std::string who = "Signed in to " + service.url() + " as Mara Voss (@mara, mara@example.com).\n";

  keep(Config{service.url(), "acc", "ref", "mara"});
  auto inFile = auth({"status"});
  EXPECT_EQ(inFile.code, 0) << inFile.err;
  EXPECT_EQ(inFile.out, who + "The tokens are kept in the config file " + configPath() + ".\n");

  keepInStore();
  auto inStore = auth({"status"});
  EXPECT_EQ(inStore.code, 0) << inStore.err;
  EXPECT_EQ(inStore.out, who + "The tokens are kept in the system's credential store (the test's store).\n");
  // The file holds no tokens by now, so this one can only have come from the store.
  EXPECT_EQ(service.last().header("Authorization"), "Bearer acc");
}

// The store can fail at two moments. When it is unreachable, login stops before it asks for a
// code. When it answers reads but refuses writes, that shows only after the approval. The message
// is the same in both, and the file must keep its exact text.
TEST_F(SecureStorage, AStoreThatCannotBeUsedFailsTheSignInAndLeavesTheFileAsItWas) {
  const std::string said =
      "Error: the tokens cannot be kept in the system's credential store (" + std::string(kUnreachable) +
      "). Run `plovrin auth login --insecure-storage` to keep them in the config file instead, as without "
      "--secure-storage\n";
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool storeAnswersReads;  // found only when the tokens are written, after the approval
  } cases[] = {
      {"no file", std::nullopt, false},
      {"a sign-in in the file", encodeConfig(Config{"https://kept.example", "acc", "ref", "bo"}), false},
      {"a sign-in in the store", encodeConfig(Config{"https://kept.example", "", "", "bo", "system"}), false},
      {"written only after the approval", encodeConfig(Config{"https://kept.example", "acc", "ref", "bo"}),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins without a file, so that the first one can check that a failed login does
    // not create it.
    std::filesystem::remove(configPath());
    if (c.file) keep(*c.file);
    service.clearRequests();
    // Both failures are cleared because the case before has set one of them. The last case needs a
    // store that can be reached, or it would stop early like the others.
    store->unreachable.reset();
    store->refusesWrites.reset();
    (c.storeAnswersReads ? store->refusesWrites : store->unreachable) = kUnreachable;
    if (c.storeAnswersReads) approve();
    auto result = auth({"login", "--no-browser", "--secure-storage"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    // Only the end is compared, as login may have written to stderr before it failed, for example
    // while it waited for the approval.
    EXPECT_TRUE(result.err.ends_with(said)) << result.err;
    // For the case without a file both sides are nullopt, so creating even an empty file would
    // fail here.
    EXPECT_EQ(configText(), c.file) << "the file changed";
    EXPECT_TRUE(store->entries.empty());
    // The three requests are the code, the tokens and /v1/me, so the write is refused after the
    // whole exchange. The other cases send nothing.
    EXPECT_EQ(service.count(), c.storeAnswersReads ? 3u : 0u) << "a code asked for that cannot be kept";
    for (const char* secret : {"acc-new", "ref-new"}) EXPECT_EQ(result.err.find(secret), std::string::npos);
  }
}

// A store that answers but has no entry means signed out, with code 4 and the advice to sign in. A
// store that cannot be reached is a failure with code 1, since the tokens may still be there and a
// later run may succeed.
TEST_F(SecureStorage, ASignInWhoseTokensCannotBeHadFromTheStoreSaysWhy) {
  struct Case {
    const char* name;
    bool reachable;
    int code;
    std::string said;
  } cases[] = {
      {"no entry", true, 4,
       "Error: you are not signed in: the config file keeps the tokens in the system's credential store, "
       "which has none for @mara at " +
           service.url() + ". Run `plovrin auth login --secure-storage`\n"},
      {"unreachable", false, 1,
       "Error: the tokens cannot be read from the system's credential store (" + std::string(kUnreachable) +
           "). Run the command again once it can be reached, or sign in with `plovrin auth login "
           "--insecure-storage` to keep them in the config file\n"},
  };
  // The file names the store while the store itself is still empty, which is all the "no entry"
  // case needs.
  keep(Config{service.url(), "", "", "mara", kSystemTokenStorage});
  const auto before = configText();
  for (const auto& c : cases) {
    // Commands inside and outside auth must give the same explanation, so categories list runs
    // too.
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"auth", "status"}, {"auth", "token"}, {"categories", "list"}}) {
      SCOPED_TRACE(std::string(c.name) + ": " + command[1]);
      // Set again before each run, to nullopt in the reachable case, so no case depends on the one
      // before it.
      store->unreachable = c.reachable ? std::nullopt : std::optional<std::string>(kUnreachable);
      auto result = kept(command);
      EXPECT_EQ(result.code, c.code);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.said);
      EXPECT_EQ(configText(), before);
    }
  }
  // Counted over all six runs: without tokens no request is sent.
  EXPECT_EQ(service.count(), 0u);
}

// In the second case the DELETE is refused, the renewal stores acc-2 and ref-2, and the DELETE is
// sent again. The entry must be removed after that, or the renewed pair would outlive the logout.
TEST_F(SecureStorage, LogoutRemovesTheTokensFromTheStore) {
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
  } cases[] = {
      {"ended on the server", {FakeService::empty(204)}},
      // The expired sign-in is renewed first, which keeps the new pair in the store.
      {"renewed on the way",
       {FakeService::json(401, R"({"message": "Unauthenticated."})"), FakeService::empty(204)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A logout empties both the file and the store, so each case needs a new sign-in.
    keepInStore();
    // Without this, the first DELETE looked at below would be the one from the case before.
    service.clearRequests();
    service.onSequence("DELETE", "/v1/session", c.replies);
    service.on("POST", "/oauth/token",
               FakeService::json(200, R"({"access_token": "acc-2", "refresh_token": "ref-2"})"));
    auto result = auth({"logout"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Signed out.\n");
    EXPECT_EQ(service.requests("DELETE", "/v1/session")[0].header("Authorization"), "Bearer acc");
    EXPECT_TRUE(store->entries.empty());
    // The host outlives the logout, while the username and the storage setting leave the file with
    // the tokens.
    EXPECT_EQ(configJSON(), (nlohmann::ordered_json{{"host", service.url()}}));
  }
}

// The store is tried before the server. In the other order the session could be ended while its
// tokens stayed behind in a store that cannot be reached.
TEST_F(SecureStorage, LogoutWithTheStoreUnreachableKeepsTheSignIn) {
  keepInStore();
  const auto before = configText();
  store->unreachable = kUnreachable;
  auto result = auth({"logout"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Error: the tokens cannot be removed from the system's credential store (" +
                std::string(kUnreachable) +
                "), so the sign-in is kept. Run `plovrin auth logout` again once it can be reached\n");
  EXPECT_EQ(configText(), before);
  EXPECT_EQ(service.count(), 0u) << "nothing revoked while the tokens stay in the store";
}

// Bo's entry must go wherever Mara's tokens end up. In the last case both accounts use the store,
// but under different keys, so writing Mara's entry does not replace Bo's and it has to be removed
// separately.
TEST_F(SecureStorage, ASignInThatReplacesOneInTheStoreRemovesItsEntry) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    nlohmann::ordered_json file;
    std::size_t entries;
  } cases[] = {
      {"into the file by default",
       {},
       {{"host", service.url()}, {"token", "acc-new"}, {"refreshToken", "ref-new"}, {"username", "mara"}},
       0},
      {"into the file by flag",
       {"--insecure-storage"},
       {{"host", service.url()}, {"token", "acc-new"}, {"refreshToken", "ref-new"}, {"username", "mara"}},
       0},
      {"another account into the store", {"--secure-storage"}, inStoreJSON(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->entries.clear();
    // Bo's sign-in was kept in the store; Mara signs in now.
    keep(Config{service.url(), "", "", "bo", kSystemTokenStorage});
    // Bo's entry is made by hand because keepInStore() writes the entry of mara.
    store->entries[entry("bo")] = R"({"token": "bo-acc", "refreshToken": "bo-ref"})";
    approve();
    std::vector<std::string> args{"login", "--no-browser"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = auth(args);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(configJSON(), c.file);
    EXPECT_EQ(store->entries.count(entry("bo")), 0u) << "bo's tokens were left behind";
    // The one entry left in the last case is Mara's own. Signing in to the file leaves the store
    // empty.
    EXPECT_EQ(store->entries.size(), c.entries);
  }
}

// Both mistakes are found from the flags and the environment alone, so neither the service nor the
// store is called and no config file is created.
TEST_F(SecureStorage, BothStoragesAtOnceOrWithAGivenTokenAreUsageErrors) {
  auto both = auth({"login", "--secure-storage", "--insecure-storage"});
  EXPECT_EQ(both.code, 2);
  EXPECT_EQ(both.err, "Error: give --secure-storage or --insecure-storage, not both\n" + kUsageHint);
  // The token comes from the environment, so there is no login whose tokens could be kept, and
  // asking for a storage contradicts it.
  auto given = auth({"login", "--secure-storage"}, {.env = {{"PLOVRIN_TOKEN", "t0k"}}});
  EXPECT_EQ(given.code, 2);
  EXPECT_EQ(service.count(), 0u);
  EXPECT_EQ(store->calls, 0);
  EXPECT_FALSE(configText());
}

}  // namespace secure_storage_test
}  // namespace plovrin
