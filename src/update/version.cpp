/*
 * Splits a version into exactly three numbers and orders two versions by them, with an unreadable
 * version settled before any comparison.
 */
#include "update/version.h"

#include <charconv>

namespace plovrin::update {

std::optional<std::array<long long, 3>> versionParts(std::string_view version) {
  std::array<long long, 3> parts{};
  std::size_t count = 0;
  while (true) {
    auto dot = version.find('.');
    std::string_view part = version.substr(0, dot);
    if (count == parts.size()) return std::nullopt;
    // A leading "+" reads as a sign, as integer reading allows; a negative part is no version.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    long long value = 0;
    auto [end, problem] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so "2x" parses as 2 and only the end
    // check rejects it. Overflow arrives as a problem code.
    if (part.empty() || problem != std::errc() || end != part.data() + part.size() || value < 0) {
      return std::nullopt;
    }
    parts[count++] = value;
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  // Too few parts: "1.0" leaves the loop with count at 2.
  if (count != parts.size()) return std::nullopt;
  return parts;
}

bool newerVersion(std::string_view latest, std::string_view current) {
  auto latestParts = versionParts(latest);
  if (!latestParts) return false;
  auto currentParts = versionParts(current);
  if (!currentParts) return true;
  // std::array compares left to right, so 0.10.0 beats 0.7.0 at the second part.
  return *latestParts > *currentParts;
}

}  // namespace plovrin::update
