// The names that completion offers, kept a short while in the user's cache folder so that
// pressing Tab again and again does not ask the service each time. One file per host and user
// ("plovrin/names-<hash>.json" in the cache folder, mode 0600, replaced atomically) holds lists
// of names by key ("categories", "topics films-k7qm2x"...), each with the time it was fetched.
// A list is used for kNameCacheLifetime, and never when it claims to come from the future.
// Nothing here fails loudly: a cache that cannot be read or written is no cache at all.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "frame/resolve.h"
#include "platform/platform.h"

namespace plovrin {

inline constexpr std::chrono::seconds kNameCacheLifetime{60};

class nameCache {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // The cache of one user of one host; without a cache folder it holds nothing.
  nameCache(const platform::Environment& env, std::string host, std::string user);

  // The list kept under the key, when it was fetched less than kNameCacheLifetime before `now`.
  std::optional<std::vector<named>> get(const std::string& key, TimePoint now) const;
  // Keeps the list under the key, fetched at `now`; lists that are out of date are dropped.
  void put(const std::string& key, const std::vector<named>& names, TimePoint now) const;

 private:
  std::string path_;  // empty: no cache folder
  std::string host_;
  std::string user_;
};

// Removes the kept names of every host and user (signing out forgets them).
void clearNameCache(const platform::Environment& env);

}  // namespace plovrin
