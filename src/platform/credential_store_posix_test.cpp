// The Secret Service through libsecret. The test against a real store runs where one is given:
// tests/keyring/with-keyring.sh starts gnome-keyring on a session bus of its own and sets
// PLOVRIN_TEST_SECRET_SERVICE (CTest's secret_service_store); elsewhere it is skipped, as the
// user's own store is no place for a test's entries.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/secret_service.h"

namespace plovrin::platform {
namespace credential_store_posix_test {

TEST(SecretService, AMissingLibraryIsNamedWithThePackageThatBringsIt) {
  auto store = secretServiceStore({"libsecret-not-here.so.0"});
  const CredentialKey key{"https://h.example", "mara"};
  const std::string said =
      "libsecret is missing (install the libsecret-1-0 package): load libsecret: libsecret-not-here.so.0";
  auto read = store->read(key);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message().rfind(said, 0), 0u) << read.error().message();
  EXPECT_EQ(store->store(key, "s").error().message(), read.error().message());
  EXPECT_EQ(store->remove(key).error().message(), read.error().message());
}

TEST(SecretService, KeepsReplacesAndRemovesASecretPerHostAndAccount) {
  if (std::getenv("PLOVRIN_TEST_SECRET_SERVICE") == nullptr) {
    GTEST_SKIP() << "no Secret Service of the test's own (tests/keyring/with-keyring.sh)";
  }
  auto store = systemCredentialStore();
  EXPECT_EQ(store->name(), "the Secret Service");
  const CredentialKey mara{"https://h.example", "mara"};
  const CredentialKey bo{"https://h.example", "bo"};
  const CredentialKey elsewhere{"https://other.example", "mara"};
  ASSERT_TRUE(store->remove(mara)) << store->remove(mara).error().message();
  EXPECT_EQ(*store->read(mara), std::nullopt);

  ASSERT_TRUE(store->store(mara, R"({"token": "first"})"));
  ASSERT_TRUE(store->store(bo, "bo's"));
  EXPECT_EQ(*store->read(mara), R"({"token": "first"})");
  EXPECT_EQ(*store->read(elsewhere), std::nullopt);

  ASSERT_TRUE(store->store(mara, "second, \u00e9t\u00e9"));
  EXPECT_EQ(*store->read(mara), "second, \u00e9t\u00e9");
  EXPECT_EQ(*store->read(bo), "bo's");

  ASSERT_TRUE(store->remove(mara));
  EXPECT_EQ(*store->read(mara), std::nullopt);
  EXPECT_TRUE(store->remove(mara)) << "removing what is not there is no error";
  EXPECT_EQ(*store->read(bo), "bo's");
  ASSERT_TRUE(store->remove(bo));
}

}  // namespace credential_store_posix_test
}  // namespace plovrin::platform
