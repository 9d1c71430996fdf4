// The configuration file: the one kept sign-in (host, tokens, username) between runs.
// By default "plovrin/config.json" in the user's configuration folder; $PLOVRIN_CONFIG overrides.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/result.h"

namespace plovrin {

struct Config {
  std::string Host;
  std::string Token;         // written only when non-empty
  std::string RefreshToken;  // written only when non-empty
  std::string Username;      // written only when non-empty

  // Writes the file atomically (0600; missing folders 0700). Concurrent writers cannot
  // interleave: the last rename wins.
  Status Save(const platform::Environment& env) const;
};

// The file's path: $PLOVRIN_CONFIG unchanged when set, else <config folder>/plovrin/config.json.
Result<std::string> Path(const platform::Environment& env);

// Reads the file. A missing file gives a Config holding only the default host; an empty "host"
// also becomes the default host. Unknown members are ignored.
Result<Config> Load(const platform::Environment& env);

// The file's text read as a Config: one JSON object whose "host", "token", "refreshToken" and
// "username" are texts or null; other members are ignored, an empty host becomes the default one.
Result<Config> parseConfig(std::string_view text);

// The file's text for a Config: one object in member order, two-space indent, one final newline.
std::string encodeConfig(const Config& config);

}  // namespace plovrin
