// The Steam side of the sandbox, which has no Steam to ask: reading what a person gives as
// their account (a SteamID64, a profile address or a custom name) and the demo library every
// account has, whose recently played games gain hours as the days pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/server/refusal.h"

namespace plovrin::sandbox {

struct SteamAccount {
  std::string steamID;     // a SteamID64
  std::string profileURL;  // https://steamcommunity.com/profiles/<id>/ or /id/<name>/
};

// The account named, or why the text names none.
std::optional<SteamAccount> steamAccountOf(const std::string& profile, std::string& problem);

// Why the account's library cannot be read ("profile_is_private" for the custom name private), or "".
std::string steamLibraryProblem(const SteamAccount& account);

struct SteamGameHours {
  int64_t appID = 0;
  std::string name;
  double hours = 0;
  bool playedRecently = false;
};

// The demo library as it stands `daysLinked` days after the account was linked.
std::vector<SteamGameHours> steamLibrary(int64_t daysLinked);

}  // namespace plovrin::sandbox
