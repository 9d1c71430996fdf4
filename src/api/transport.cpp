/*
 * Holds header fields as an ordered list that may repeat a name, matches names through
 * sameHeaderName wherever one is looked up or removed, and words byte counts.
 */
#include "api/transport.h"

#include <algorithm>
#include <cctype>

namespace plovrin::api {

// Sizes are compared first because std::equal reads b as far as a reaches. Unsigned char keeps
// bytes above 127 within what tolower accepts.
bool sameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

void Header::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

// A replaced field moves to the end: setting A on A, B leaves B, A.
void Header::set(std::string_view name, std::string value) {
  remove(name);
  add(std::string(name), std::move(value));
}

void Header::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& field) { return sameHeaderName(field.first, name); });
}

std::string Header::get(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (sameHeaderName(key, name)) return value;
  }
  return "";
}

std::vector<std::string> Header::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : fields_) {
    if (sameHeaderName(key, name)) out.push_back(value);
  }
  return out;
}

bool Header::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const auto& field) { return sameHeaderName(field.first, name); });
}

// Only whole multiples are shortened: 20971520 gives "20 MiB", 1572864 stays "1572864 bytes".
std::string describeBytes(std::size_t bytes) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  if (bytes >= kMebibyte && bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace plovrin::api
