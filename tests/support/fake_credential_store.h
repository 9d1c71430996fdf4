// A credential store in memory, for the tests of what the commands keep in the system's store:
// its entries can be looked at and changed, and `unreachable` makes every call fail as a store
// without a D-Bus session does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_store.h"

namespace plovrin {

class FakeCredentialStore : public platform::CredentialStore {
 public:
  // Every call fails with this message when it is set.
  std::optional<std::string> unreachable;
  // Only storing fails with this message when it is set, as a locked store that can still be read.
  std::optional<std::string> refusesWrites;
  // The entries, by "username@host".
  std::map<std::string, std::string> entries;
  int calls = 0;

  static std::string keyOf(const platform::CredentialKey& key) { return key.username + "@" + key.host; }

  std::string name() const override { return "the test's store"; }

  Status store(const platform::CredentialKey& key, const std::string& secret) override {
    ++calls;
    if (unreachable) return Error(*unreachable);
    if (refusesWrites) return Error(*refusesWrites);
    entries[keyOf(key)] = secret;
    return ok();
  }
  Result<std::optional<std::string>> read(const platform::CredentialKey& key) override {
    ++calls;
    if (unreachable) return Error(*unreachable);
    auto found = entries.find(keyOf(key));
    if (found == entries.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  Status remove(const platform::CredentialKey& key) override {
    ++calls;
    if (unreachable) return Error(*unreachable);
    entries.erase(keyOf(key));
    return ok();
  }
};

}  // namespace plovrin
