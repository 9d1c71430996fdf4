// The Linux side of platform/credential_store.h: the Secret Service (gnome-keyring, KWallet's
// bridge, KeePassXC...) reached through libsecret, which is opened on the first call.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/credential_store.h"

namespace plovrin::platform {

// The files libsecret is looked for in: the soname of the ABI its headers describe.
inline constexpr std::array<std::string_view, 1> kSecretLibraryFiles = {"libsecret-1.so.0"};

// The Secret Service, with libsecret looked for in `libraryFiles` when first needed; a store whose
// library does not load fails every call, naming the library and the package that brings it.
std::shared_ptr<CredentialStore> secretServiceStore(std::vector<std::string> libraryFiles);

}  // namespace plovrin::platform
