/*
 * Reads UTF-8 by hand: decodeRune checks one character and reports its size in bytes, and the
 * loops that count, cut, trim and repair text step forward by that size. The size is at least 1
 * even for an invalid byte, so each loop ends whatever the input. firstChars and trimSpace return
 * views into the caller's bytes, so the text must outlive their results. equalFold compares two
 * texts by their foldCase forms.
 */
#include "support/unicode.h"

#include <cstdint>

namespace plovrin {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Rune decodeRune(std::string_view text, std::size_t at) {
  constexpr Rune kInvalid{kReplacementChar, 1, false};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  // The second byte's range depends on the lead byte: that rules out overlong forms,
  // surrogates and code points beyond U+10FFFF.
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  // C0 and C1 are left out because two bytes led by them could only spell values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
    // E0 9F BF would spell 0x7FF, which fits in two bytes, so the second byte starts at A0.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would spell 0xD800, the first surrogate.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    // F4 90 80 80 would spell 0x110000, one past the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kInvalid;
  }
  // Must come before byte(1) is read, or a lead byte at the very end would read past the text. E2
  // 82 at the end has 2 of its 3 bytes, so E2 is invalid alone and the next call judges 82.
  if (left < size) return kInvalid;
  if (byte(1) < low || byte(1) > high) return kInvalid;
  for (std::size_t i = 1; i < size; ++i) {
    if (!isContinuation(byte(i))) return kInvalid;
    // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, size, true};
}

void appendRune(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    if (rune.valid) {
      out.append(text.substr(at, rune.size));
    } else {
      appendRune(out, kReplacementChar);
    }
    at += rune.size;
  }
  return out;
}

std::size_t charCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const auto byte = static_cast<unsigned char>(text[at]);
    at += byte < 0x80 ? 1 : decodeRune(text, at).size;
  }
  return count;
}

std::string_view firstChars(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < n && at < text.size(); ++count) at += decodeRune(text, at).size;
  return text.substr(0, at);
}

bool isSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimSpace(std::string_view text) {
  // A begin equal to text.size() means that no visible character has been found yet; a real
  // position is below it.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    if (!isSpace(rune.value)) {
      if (begin == text.size()) begin = at;
      end = at + rune.size;
    }
    at += rune.size;
  }
  // Empty or all-blank text leaves begin at text.size() and end at 0, so the subtraction below
  // must not run.
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) { return trimSpace(text).empty(); }

bool equalFold(std::string_view a, std::string_view b) {
  // Equal bytes fold equally, so this spares two foldings.
  if (a == b) return true;
  return foldCase(a) == foldCase(b);
}

}  // namespace plovrin
