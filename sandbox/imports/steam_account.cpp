/*
 * Turns what a user types as a Steam profile into an account, and supplies a fixed game library in
 * place of a real one, with no network call. steamAccountOf accepts a SteamID64, a profile address
 * or a custom name, and reduces an address to one of the other two. A custom name gets an id
 * computed from its letters, so the same name gives the same account each time. The library
 * differs only by the number of days since linking.
 */
#include "sandbox/imports/steam_account.h"

#include <fmt/format.h>

#include <algorithm>

namespace plovrin::sandbox {

namespace {

constexpr int64_t kSteamIDBase = 76561197960265728;  // the SteamID64 of account number 0

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isCustomName(const std::string& name) {
  return name.size() >= 2 && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
         });
}

// Sorts out mistyped numbers by length and leading digits; it does not tell whether the account
// exists.
bool isSteamID(const std::string& text) {
  return text.size() == 17 && allDigits(text) && text.rfind("7656119", 0) == 0;
}

std::string lowerName(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Steam finds the account of a custom name; the sandbox makes up a steady one (FNV-1a of the name).
std::string steamIDOfName(const std::string& name) {
  uint64_t hash = 1469598103934665603ULL;
  // Hashing the lowercased name makes "Ab_1" and "ab_1" one account. Changing the hash gives names
  // new ids, and imports stored under the old ones would no longer be found.
  for (char c : lowerName(name)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // The remainder is below 1000000000, so the id stays between 76561197960265728 and
  // 76561198960265727: always 17 digits starting with 7656119, as isSteamID asks.
  return std::to_string(kSteamIDBase + static_cast<int64_t>(hash % 1000000000ULL));
}

}  // namespace

// On failure it returns nothing and puts the message for the user in problem; on success problem
// is left untouched.
std::optional<SteamAccount> steamAccountOf(const std::string& profile, std::string& problem) {
  std::string text = profile;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(text.begin());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '/')) text.pop_back();
  if (text.empty()) {
    problem = "Give a SteamID64, a profile address or a custom name.";
    return std::nullopt;
  }
  // Tested before custom names, so a short number is reported as a wrong SteamID64 and not taken
  // as a name.
  if (allDigits(text)) {
    if (isSteamID(text)) return SteamAccount{text, "https://steamcommunity.com/profiles/" + text + "/"};
    problem = "A SteamID64 has 17 digits and starts with 7656119.";
    return std::nullopt;
  }
  for (const char* prefix : {"https://", "http://"}) {
    if (text.rfind(prefix, 0) != 0) continue;
    std::string rest = text.substr(std::string_view(prefix).size());
    if (rest.rfind("www.", 0) == 0) rest = rest.substr(4);
    for (const char* kind : {"steamcommunity.com/profiles/", "steamcommunity.com/id/"}) {
      if (rest.rfind(kind, 0) != 0) continue;
      std::string last = rest.substr(std::string_view(kind).size());
      if (std::string_view(kind).find("profiles") != std::string_view::npos ? isSteamID(last)
                                                                            : isCustomName(last)) {
        // Goes one level deep at most: an id or a custom name holds no colon, so it cannot start
        // with a scheme again.
        return steamAccountOf(last, problem);
      }
    }
    problem =
        "A profile address looks like https://steamcommunity.com/profiles/<SteamID64> or "
        "https://steamcommunity.com/id/<name>.";
    return std::nullopt;
  }
  if (!isCustomName(text)) {
    problem = "A custom name has 2 to 32 letters, digits, - or _.";
    return std::nullopt;
  }
  return SteamAccount{steamIDOfName(text), "https://steamcommunity.com/id/" + lowerName(text) + "/"};
}

std::string steamLibraryProblem(const SteamAccount& account) {
  // The name "private" stands for a closed profile. Custom names are lowercased in the address, so
  // "Private" matches too.
  if (account.profileURL.find("/id/private/") != std::string::npos) return "profile_is_private";
  return "";
}

std::vector<SteamGameHours> steamLibrary(int64_t daysLinked) {
  std::vector<SteamGameHours> games = {
      {620, "Portal 2", 12.5, false},
      {1145360, "Hades", 61.25, true},
      {753640, "Outer Wilds", 22, false},
      {413150, "Stardew Valley", 140.5, false},
      {367520, "Hollow Knight", 48, true},
      {1245620, "Elden Ring", 62, true},
      {292030, "The Witcher 3: Wild Hunt", 95.75, false},
      {1794680, "Vampire Survivors", 0, false},
  };
  // A recently played game gains an hour and a half a day.
  for (auto& game : games) {
    // After 3 days Hades goes from 61.25 to 65.75 hours, while Portal 2 stays at 12.5. A negative
    // number of days counts as 0, so hours never fall below the listed ones.
    if (game.playedRecently) game.hours += 1.5 * static_cast<double>(std::max<int64_t>(0, daysLinked));
  }
  return games;
}

}  // namespace plovrin::sandbox
