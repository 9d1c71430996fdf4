// The system's credential store, for secrets that should not sit in a file: the Secret Service
// over D-Bus on Linux (through libsecret, opened on first use so that start-up loads neither it
// nor D-Bus), the Credential Manager on Windows. Each platform has its own file, chosen by the
// build; the commands see only this interface, and tests hand the App a store of their own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/result.h"

namespace plovrin::platform {

// Whose secret it is: one entry per account of a host.
struct CredentialKey {
  std::string host;
  std::string username;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // How messages call the store ("the Secret Service").
  virtual std::string name() const = 0;
  // Keeps the secret under the key, in place of any secret kept there before.
  virtual Status store(const CredentialKey& key, const std::string& secret) = 0;
  // The secret kept under the key; nullopt when there is none. An error says the store could not
  // be asked (no D-Bus session, the store locked, the library missing).
  virtual Result<std::optional<std::string>> read(const CredentialKey& key) = 0;
  // Removes the secret kept under the key; a key with none is no error.
  virtual Status remove(const CredentialKey& key) = 0;
};

// The store of this system. Making it opens nothing: the first call does.
std::shared_ptr<CredentialStore> systemCredentialStore();

}  // namespace plovrin::platform
