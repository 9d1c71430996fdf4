/*
 * Picks the terminal's answers out of raw input and reads the colour in them as three levels from
 * 0 to 1. scanReplies() walks the bytes once and hands the text of a colour answer to
 * parseColorValue(); isDark() judges such a colour. Nothing is remembered between calls, so an
 * answer split over two reads is found only when both parts are scanned together.
 */
#include "tui/term/background.h"

#include <algorithm>

namespace plovrin::tui::term {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 4 hex digits, scaled to 0..1 by their own maximum ("ff" and "ffff" are both 1).
std::optional<double> channelOf(std::string_view digits) {
  // At most four digits, so the value cannot exceed 0xffff.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  long value = 0;
  for (const char c : digits) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  // Two digits give 255, so "80" is 128/255, about 0.5; one digit gives 15.
  const long maximum = (1L << (4 * digits.size())) - 1;
  return static_cast<double>(value) / static_cast<double>(maximum);
}

constexpr std::string_view kOscStart = "\x1b]11;";
constexpr std::string_view kAttributesStart = "\x1b[?";

}  // namespace

std::optional<RgbLevels> parseColorValue(std::string_view value) {
  RgbLevels levels{};
  if (value.starts_with("rgb:")) {
    value.remove_prefix(4);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t slash = value.find('/');
      const auto channel = channelOf(value.substr(0, slash));
      if (!channel) return std::nullopt;
      levels[i] = *channel;
      value = slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
      // A slash must follow the first two channels: "rgb:ff/ff" fails at the second.
      if (i < 2 && slash == std::string_view::npos) return std::nullopt;
    }
    return levels;
  }
  if (value.size() == 7 && value[0] == '#') {
    for (std::size_t i = 0; i < 3; ++i) {
      const auto channel = channelOf(value.substr(1 + 2 * i, 2));
      if (!channel) return std::nullopt;
      levels[i] = *channel;
    }
    return levels;
  }
  return std::nullopt;
}

bool isDark(const RgbLevels& color) {
  // The weights add up to 1, so white gives 1. Pure green gives 0.7152 and is light, pure red
  // 0.2126 and is dark.
  return 0.2126 * color[0] + 0.7152 * color[1] + 0.0722 * color[2] < 0.5;
}

TerminalReplies scanReplies(std::string_view bytes) {
  TerminalReplies replies;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.substr(at).starts_with(kOscStart)) {
      const std::size_t from = at + kOscStart.size();
      const std::size_t bell = bytes.find('\a', from);
      const std::size_t st = bytes.find("\x1b\\", from);
      // An ending that is not found is npos, the largest value, so the minimum is the nearer
      // ending, or npos if there is none.
      const std::size_t end = std::min(bell, st);
      if (end != std::string_view::npos) {
        if (!replies.background) replies.background = parseColorValue(bytes.substr(from, end - from));
        // BEL is one byte, ESC with a backslash two.
        at = end + (end == bell ? 1 : 2);
        continue;
      }
    }
    if (bytes.substr(at).starts_with(kAttributesStart)) {
      std::size_t end = at + kAttributesStart.size();
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
      if (end < bytes.size() && bytes[end] == 'c') {
        replies.attributesSeen = true;
        at = end + 1;
        continue;
      }
    }
    // An unfinished answer also ends up here, byte by byte.
    replies.rest += bytes[at++];
  }
  return replies;
}

}  // namespace plovrin::tui::term
