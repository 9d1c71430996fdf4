// The cache of names for completion: a small JSON file per host and user.
#include "frame/name_cache.h"

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace plovrin {
namespace {

using json = nlohmann::json;

// A cache file is small; one that is not was not written by us.
constexpr std::size_t kMaxCacheBytes = 4 * 1024 * 1024;
// Applies in both directions: put writes no more than this many names and get returns no more, and
// the rest is dropped without an error.
constexpr std::size_t kMaxNamesPerList = 5000;

// An empty base counts as no folder, otherwise the path would become "/plovrin" at the root of the
// disk.
std::optional<std::string> cacheFolder(const platform::Environment& env) {
  auto base = platform::userCacheDir(env);
  if (!base || base->empty()) return std::nullopt;
  return *base + "/plovrin";
}

// FNV-1a: the same name for the same host and user on every run and platform.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  // Bytes are taken as unsigned, because a plain char may be signed: 0xC3 would then enter the
  // hash as -61 instead of 195, and the file name would differ between platforms.
  for (unsigned char c : text) {
    hash ^= c;
    // The product wraps modulo 2^64, which is well defined for unsigned integers and part of the
    // algorithm.
    hash *= 1099511628211ull;
  }
  return hash;
}

std::int64_t secondsOf(nameCache::TimePoint at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// With a lifetime of 60 seconds, a list fetched at 1000 is fresh at 1059 and stale at 1060. At 999
// its age is -1, so it is refused.
bool fresh(std::int64_t fetched, nameCache::TimePoint now) {
  const std::int64_t age = secondsOf(now) - fetched;
  return age >= 0 && age < kNameCacheLifetime.count();
}

// The file's lists when it belongs to this host and user; an empty object otherwise.
json readLists(const std::string& path, const std::string& host, const std::string& user) {
  if (path.empty()) return json::object();
  bool missing = false;
  auto text = platform::readOwnFile(path, &missing, kMaxCacheBytes);
  if (!text || missing) return json::object();
  // Without exceptions a broken text parses to a discarded value, which is not an object and so
  // fails the next check.
  json file = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // The file name is only a hash, which two users could share, so the host and user written inside
  // decide. A missing member reads as null and matches neither.
  if (!file.is_object() || file.value("host", json()) != host || file.value("user", json()) != user)
    return json::object();
  auto lists = file.find("lists");
  if (lists == file.end() || !lists->is_object()) return json::object();
  return *lists;
}

}  // namespace

nameCache::nameCache(const platform::Environment& env, std::string host, std::string user)
    : host_(std::move(host)), user_(std::move(user)) {
  // Built from the members, since the parameters have been moved from. The line break between host
  // and user keeps "ab" + "c" apart from "a" + "bc".
  if (auto folder = cacheFolder(env))
    path_ = fmt::format("{}/names-{:016x}.json", *folder, fnv1a(host_ + "\n" + user_));
}

// An empty list that was kept is a hit and comes back as an empty vector; nullopt means the caller
// has to fetch.
std::optional<std::vector<named>> nameCache::get(const std::string& key, TimePoint now) const {
  json lists = readLists(path_, host_, user_);
  auto list = lists.find(key);
  if (list == lists.end() || !list->is_object()) return std::nullopt;
  auto at = list->find("at");
  auto names = list->find("names");
  if (at == list->end() || !at->is_number_integer() || !fresh(at->get<std::int64_t>(), now))
    return std::nullopt;
  if (names == list->end() || !names->is_array()) return std::nullopt;
  std::vector<named> kept;
  for (const json& pair : *names) {
    if (kept.size() == kMaxNamesPerList) break;
    // One malformed pair discards the whole list, so a damaged file never yields part of one.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return std::nullopt;
    kept.push_back(named{pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return kept;
}

void nameCache::put(const std::string& key, const std::vector<named>& names, TimePoint now) const {
  if (path_.empty()) return;
  json lists = readLists(path_, host_, user_);
  for (auto it = lists.begin(); it != lists.end();) {
    const json* at = it->is_object() && it->contains("at") ? &(*it)["at"] : nullptr;
    if (!at || !at->is_number_integer() || !fresh(at->get<std::int64_t>(), now)) {
      // Erasing invalidates the iterator and returns the next one, so only the other branch
      // advances.
      it = lists.erase(it);
    } else {
      ++it;
    }
  }
  json pairs = json::array();
  for (const auto& name : names) {
    if (pairs.size() == kMaxNamesPerList) break;
    pairs.push_back(json::array({name.ID, name.Name}));
  }
  lists[key] = json{{"at", secondsOf(now)}, {"names", std::move(pairs)}};
  json file{{"host", host_}, {"user", user_}, {"lists", std::move(lists)}};
  // Invalid UTF-8 from the service is replaced rather than failing the dump.
  (void)platform::replaceFile(path_, file.dump(-1, ' ', false, json::error_handler_t::replace), 0600, 0700);
}

void clearNameCache(const platform::Environment& env) {
  auto folder = cacheFolder(env);
  if (!folder) return;
  std::error_code failed;
  // A folder that does not exist sets the error code, and the loop ends before its first step.
  for (std::filesystem::directory_iterator it(*folder, failed), end; !failed && it != end;
       it.increment(failed)) {
    const std::string name = it->path().filename().string();
    // ".json" may stand anywhere after the prefix, so a name with something added behind it, such
    // as "names-1.json.tmp", is removed as well.
    if (name.starts_with("names-") && name.find(".json") != std::string::npos) {
      // A separate error code, so that one file that cannot be removed does not end the loop.
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace plovrin
