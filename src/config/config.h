// The configuration file: the one kept sign-in (host, tokens, username) between runs.
// By default "plovrin/config.json" in the user's configuration folder; $PLOVRIN_CONFIG overrides.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/result.h"

namespace plovrin {

// The value of TokenStorage for tokens kept in the system's credential store
// (config/token_store.h) rather than in the file.
inline constexpr const char* kSystemTokenStorage = "system";

struct Config {
  std::string Host;
  std::string Token;         // written only when non-empty, and never with TokenStorage
  std::string RefreshToken;  // written only when non-empty, and never with TokenStorage
  std::string Username;      // written only when non-empty
  // "system" when the tokens are in the system's credential store, the file holding none; empty
  // when they are in the file. Written only when non-empty.
  std::string TokenStorage;

  // Writes the file atomically (0600; missing folders 0700). Concurrent writers cannot
  // interleave: the last rename wins.
  Status Save(const platform::Environment& env) const;
};

// The file's path: $PLOVRIN_CONFIG unchanged when set, else <config folder>/plovrin/config.json.
Result<std::string> Path(const platform::Environment& env);

// Reads the file. A missing file gives a Config holding only the default host; an empty "host"
// also becomes the default host. Unknown members are ignored.
Result<Config> Load(const platform::Environment& env);

// The file's text read as a Config: one JSON object whose "host", "token", "refreshToken",
// "username" and "tokenStorage" are texts or null; other members are ignored, an empty host becomes
// the default one. A "tokenStorage" other than "system" is an error (a newer plovrin's file).
Result<Config> parseConfig(std::string_view text);

// The file's text for a Config: one object in member order, two-space indent, one final newline.
// With TokenStorage set, the tokens are left out whatever the Config holds.
std::string encodeConfig(const Config& config);

}  // namespace plovrin
