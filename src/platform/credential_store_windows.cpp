// The Windows Credential Manager: one generic credential per host and account, whose blob holds
// the secret's UTF-8 bytes. Only this user can read it, and it stays on this computer.
#include <windows.h>
// wincred.h needs the types of windows.h.
#include <wincred.h>

#include <vector>

#include "platform/credential_store.h"
#include "platform/win32.h"

namespace plovrin::platform {

namespace {

// The credential's name, as the Credential Manager lists it: "plovrin:mara@https://host".
std::wstring credentialTarget(const CredentialKey& key) {
  return wide("plovrin:" + key.username + "@" + key.host);
}

// What a credential's blob may hold since Windows 7; MinGW's wincred.h still has the older 512.
constexpr std::size_t kCredentialBlobLimit = 5 * 512;

Error credentialError(const char* what, DWORD code) {
  return errorf("{} the Windows Credential Manager: {}", what, describe(code));
}

class WindowsCredentialStore : public CredentialStore {
 public:
  std::string name() const override { return "the Windows Credential Manager"; }

  Status store(const CredentialKey& key, const std::string& secret) override {
    if (secret.size() > kCredentialBlobLimit) {
      return errorf(
          "store in the Windows Credential Manager: the secret is {} bytes, more than the {} it holds",
          secret.size(), kCredentialBlobLimit);
    }
    std::wstring target = credentialTarget(key);
    std::wstring user = wide(key.username);
    std::vector<BYTE> blob(secret.begin(), secret.end());
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.data();
    // This computer only: a roaming profile would carry the sign-in to other computers.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const BOOL written = CredWriteW(&credential, 0);
    const DWORD code = GetLastError();
    SecureZeroMemory(blob.data(), blob.size());
    if (!written) return credentialError("store in", code);
    return ok();
  }

  Result<std::optional<std::string>> read(const CredentialKey& key) override {
    PCREDENTIALW found = nullptr;
    if (!CredReadW(credentialTarget(key).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      const DWORD code = GetLastError();
      if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
      return credentialError("read from", code);
    }
    std::optional<std::string> secret(
        std::string(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize));
    SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return secret;
  }

  Status remove(const CredentialKey& key) override {
    if (!CredDeleteW(credentialTarget(key).c_str(), CRED_TYPE_GENERIC, 0)) {
      const DWORD code = GetLastError();
      if (code != ERROR_NOT_FOUND) return credentialError("remove from", code);
    }
    return ok();
  }
};

}  // namespace

std::shared_ptr<CredentialStore> systemCredentialStore() {
  return std::make_shared<WindowsCredentialStore>();
}

}  // namespace plovrin::platform
