// The tokens of a sign-in in the credential store: one entry per host and account holding the
// pair, read back into the Config; an entry that is not the pair fails without showing it.
#include "config/token_store.h"

#include <gtest/gtest.h>

#include "support/fake_credential_store.h"

namespace plovrin {
namespace token_store_test {

TEST(TokenStore, ThePairIsKeptPerHostAndAccount) {
  FakeCredentialStore store;
  Config mia{"https://h", "acc", "ref", "mia", kSystemTokenStorage};
  ASSERT_TRUE(storeTokens(store, mia));
  // The stored text is compact and has the token first, because JSON keeps the order in which the
  // members were added.
  EXPECT_EQ(store.entries.at("mia@https://h"), R"({"token":"acc","refreshToken":"ref"})");

  Config read{"https://h", "", "", "mia", kSystemTokenStorage};
  auto found = readStoredTokens(store, read);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_TRUE(*found);
  EXPECT_EQ(read.Token, "acc");
  EXPECT_EQ(read.RefreshToken, "ref");

  // Each of these shares one half of the key with the stored entry, the host or the username, and
  // must still find nothing.
  for (Config other : {Config{"https://h", "", "", "bo"}, Config{"https://other", "", "", "mia"}}) {
    SCOPED_TRACE(other.Username + "@" + other.Host);
    auto none = readStoredTokens(store, other);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(other.Token, "");
  }
}

TEST(TokenStore, AnEntryThatIsNotThePairFailsWithoutShowingIt) {
  // In turn: no JSON, a pair without its refresh token, one whose refresh token is a number, and
  // an array. Each holds secret-1, so a message that quoted the entry would be caught by the
  // search below.
  for (const char* secret : {"not json secret-1", R"({"token": "secret-1"})", R"({"token": "secret-1",
        "refreshToken": 5})",
                             R"(["secret-1"])"}) {
    SCOPED_TRACE(secret);
    FakeCredentialStore store;
    store.entries["mia@https://h"] = secret;
    Config config{"https://h", "", "", "mia", kSystemTokenStorage};
    auto found = readStoredTokens(store, config);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message().find("secret-1"), std::string::npos) << found.error().message();
    // Two of the entries do have a valid token; it must not be taken over without its partner.
    EXPECT_EQ(config.Token, "");
  }
}

// Both directions hand on the store's own error unchanged, so a caller can tell this from a store
// that has no entry.
TEST(TokenStore, AStoreThatCannotBeAskedFailsWithItsReason) {
  FakeCredentialStore store;
  store.unreachable = "no session bus";
  Config config{"https://h", "acc", "ref", "mia", kSystemTokenStorage};
  EXPECT_EQ(storeTokens(store, config).error().message(), "no session bus");
  EXPECT_EQ(readStoredTokens(store, config).error().message(), "no session bus");
}

}  // namespace token_store_test
}  // namespace plovrin
