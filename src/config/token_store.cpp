/*
 * Keeps the two tokens of a sign-in as one JSON text in a credential store and reads them back
 * into a Config. Storing and reading both go through tokenKey, so host and username must be filled
 * in first, and a change to either looks for another entry.
 */
#include "config/token_store.h"

#include <nlohmann/json.hpp>

#include "support/json.h"

namespace plovrin {

platform::CredentialKey tokenKey(const Config& config) { return {config.Host, config.Username}; }

std::string encodeStoredTokens(const std::string& token, const std::string& refreshToken) {
  JSON pair = JSON::object();
  pair["token"] = token;
  pair["refreshToken"] = refreshToken;
  return pair.dump();
}

Status parseStoredTokens(std::string_view secret, Config& into) {
  auto parsed = parseJSON(secret);
  // The store's entry is named in the error, never shown: it is the secret itself.
  if (!parsed || !parsed->is_object()) return Error("the stored sign-in is not a JSON object");
  std::string token;
  std::string refreshToken;
  for (auto [name, value] : {std::pair{"token", &token}, std::pair{"refreshToken", &refreshToken}}) {
    auto found = parsed->find(name);
    if (found == parsed->end() || !found->is_string()) {
      return errorf("the stored sign-in has no \"{}\" text", name);
    }
    *value = found->get<std::string>();
  }
  // Reached only when both texts were found, so a failed parse leaves the Config's tokens as they
  // were and never mixes a new token with an old one.
  into.Token = std::move(token);
  into.RefreshToken = std::move(refreshToken);
  return ok();
}

Status storeTokens(platform::CredentialStore& store, const Config& config) {
  return store.store(tokenKey(config), encodeStoredTokens(config.Token, config.RefreshToken));
}

Result<bool> readStoredTokens(platform::CredentialStore& store, Config& config) {
  PLOVRIN_TRY(auto secret, store.read(tokenKey(config)));
  if (!secret) return false;
  PLOVRIN_CHECK(parseStoredTokens(*secret, config));
  return true;
}

}  // namespace plovrin
