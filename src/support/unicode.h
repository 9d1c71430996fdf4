// Unicode text helpers. Texts are UTF-8; an invalid byte counts as one character of its own
// (and reads as U+FFFD), so that nothing here fails on bad input.
//   charCount, firstChars   counting and cutting by characters, not bytes
//   isSpace, trimSpace      white space in the Unicode sense (blanks, tabs, newlines, NBSP...)
//   foldCase, equalFold     case-insensitive matching of names ("ÉTÉ" matches "été")
//   displayWidth            terminal columns (wide characters take two, combining marks none)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plovrin {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded character: its code point (U+FFFD for an invalid byte) and its size in bytes
// (1 for an invalid byte). `valid` is false for an invalid byte.
struct Rune {
  char32_t value;
  std::size_t size;
  bool valid;
};

// Decodes the character that starts at byte `at` (which must be below text.size()).
// Overlong forms, surrogates and code points beyond U+10FFFF are invalid.
Rune decodeRune(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a code point.
void appendRune(std::string& out, char32_t value);

// The text with every invalid byte replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

std::size_t charCount(std::string_view text);

// The longest prefix of at most n characters.
std::string_view firstChars(std::string_view text, std::size_t n);

bool isSpace(char32_t c);

// The text without leading and trailing white space.
std::string_view trimSpace(std::string_view text);

// True when the text is empty or only white space.
bool isBlank(std::string_view text);

// Full case folding with canonical composition, for comparing names regardless of case.
std::string foldCase(std::string_view text);

bool equalFold(std::string_view a, std::string_view b);

// Terminal columns the text takes.
std::size_t displayWidth(std::string_view text);

}  // namespace plovrin
