// The tokens of a sign-in kept in the system's credential store (platform/credential_store.h)
// instead of the configuration file, which then says only that they are there
// ("tokenStorage": "system"). The store holds one entry per host and account, whose secret is
// both tokens as one JSON object, so that a renewal replaces the pair at once.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/credential_store.h"
#include "support/result.h"

namespace plovrin {

// The entry of the config's sign-in: its host and username.
platform::CredentialKey tokenKey(const Config& config);

// The secret for the pair ({"token": ..., "refreshToken": ...}) and the pair read back from it.
std::string encodeStoredTokens(const std::string& token, const std::string& refreshToken);
Status parseStoredTokens(std::string_view secret, Config& into);

// Puts the config's tokens into the store, under its host and username.
Status storeTokens(platform::CredentialStore& store, const Config& config);
// Fills the config's tokens from the store: true when it has an entry for the sign-in, false
// (the tokens left empty) when it has none; the store's error when it cannot be asked.
Result<bool> readStoredTokens(platform::CredentialStore& store, Config& config);

}  // namespace plovrin
