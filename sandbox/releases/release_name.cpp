/*
 * Takes a release file name apart from the outside in: prefix and archive suffix come off first,
 * then the first '-' divides version from platform. versionPart runs three times over one shared
 * view, each call consuming its digits and the dot due after them. A mismatch at any step gives
 * nothing, not a half-filled result.
 */
#include "sandbox/releases/release_name.h"

#include <charconv>

namespace plovrin::sandbox {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isPlatformWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!isDigit(c) && !(c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

// Reads one version part up to `end` (a '.' or the end of the text) and moves past it.
std::optional<int> versionPart(std::string_view& text, char end) {
  size_t digits = 0;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  if (digits == 0) return std::nullopt;
  int value = 0;
  auto [stop, ec] = std::from_chars(text.data(), text.data() + digits, value);
  // from_chars reports a number beyond int through ec, so a part like 99999999999 is refused
  // instead of wrapping.
  if (ec != std::errc() || stop != text.data() + digits) return std::nullopt;
  text.remove_prefix(digits);
  if (end != '\0') {
    if (text.empty() || text.front() != end) return std::nullopt;
    text.remove_prefix(1);
  }
  return value;
}

}  // namespace

std::optional<ReleaseName> parseReleaseName(std::string_view name) {
  constexpr std::string_view kPrefix = "plovrin-";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  if (name.ends_with(".zip")) {
    name.remove_suffix(4);
  } else if (name.ends_with(".tar.gz")) {
    name.remove_suffix(7);
  } else {
    return std::nullopt;
  }
  // The version ends at the first '-': its parts hold digits and dots only.
  size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view versionText = name.substr(0, dash);
  std::string_view platform = name.substr(dash + 1);

  ReleaseName release;
  std::string_view rest = versionText;
  for (int i = 0; i < 3; ++i) {
    auto part = versionPart(rest, i < 2 ? '.' : '\0');
    if (!part) return std::nullopt;
    release.version[i] = *part;
  }
  if (!rest.empty()) return std::nullopt;

  size_t split = platform.find('-');
  // Neither word may hold a '-', so linux-amd64-extra fails on its second half, "amd64-extra".
  if (split == std::string_view::npos || !isPlatformWord(platform.substr(0, split)) ||
      !isPlatformWord(platform.substr(split + 1))) {
    return std::nullopt;
  }
  release.versionText = std::string(versionText);
  release.platform = std::string(platform);
  return release;
}

}  // namespace plovrin::sandbox
