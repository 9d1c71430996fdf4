// The Windows Credential Manager: a generic credential per host and account, kept, replaced, read
// and removed. Run under Wine by the Windows tests.
#include <gtest/gtest.h>

#include "platform/credential_store.h"

namespace plovrin::platform {
namespace credential_store_windows_test {

TEST(CredentialManager, KeepsReplacesAndRemovesASecretPerHostAndAccount) {
  auto store = systemCredentialStore();
  EXPECT_EQ(store->name(), "the Windows Credential Manager");
  const CredentialKey mara{"https://h.example", "plovrin-test-mara"};
  const CredentialKey bo{"https://h.example", "plovrin-test-bo"};
  ASSERT_TRUE(store->remove(mara));
  EXPECT_EQ(*store->read(mara), std::nullopt);

  ASSERT_TRUE(store->store(mara, R"({"token": "first"})"));
  ASSERT_TRUE(store->store(bo, "bo's"));
  EXPECT_EQ(*store->read(mara), R"({"token": "first"})");
  ASSERT_TRUE(store->store(mara, "second, \u00e9t\u00e9"));
  EXPECT_EQ(*store->read(mara), "second, \u00e9t\u00e9");
  EXPECT_EQ(*store->read(bo), "bo's");

  ASSERT_TRUE(store->remove(mara));
  EXPECT_EQ(*store->read(mara), std::nullopt);
  EXPECT_TRUE(store->remove(mara)) << "removing what is not there is no error";
  ASSERT_TRUE(store->remove(bo));
  EXPECT_EQ(*store->read(bo), std::nullopt);
}

TEST(CredentialManager, HoldsASecretUpToItsLimitAndRefusesALargerOne) {
  auto store = systemCredentialStore();
  const CredentialKey key{"https://h.example", "plovrin-test-large"};
  // Two long tokens: what a pair of signed tokens takes.
  const std::string largest(2560, 'x');
  ASSERT_TRUE(store->store(key, largest)) << store->store(key, largest).error().message();
  EXPECT_EQ(*store->read(key), largest);
  ASSERT_TRUE(store->remove(key));

  auto stored = store->store(key, std::string(2561, 'x'));
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().message().find("more than the 2560"), std::string::npos)
      << stored.error().message();
  EXPECT_EQ(*store->read(key), std::nullopt);
}

}  // namespace credential_store_windows_test
}  // namespace plovrin::platform
