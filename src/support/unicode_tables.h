// The Unicode data that foldCase and displayWidth need, as tables, for builds without utf8proc
// (Windows). tools/unicode_tables generates them from utf8proc on the build machine, so that
// both builds fold and measure text alike; each table is sorted by its first member.
#pragma once

#include <cstdint>
#include <span>

namespace plovrin::unicode_tables {

// What one character becomes when folded and canonically decomposed, for every character that
// does not stay itself (Hangul syllables excepted: they decompose by rule).
struct Mapping {
  char32_t from;
  std::uint16_t offset;  // into foldedChars
  std::uint8_t length;
};

// Characters of one canonical combining class other than 0.
struct ClassRange {
  char32_t first;
  char32_t last;
  std::uint8_t combiningClass;
};

// Two characters that canonical composition joins into one (Hangul excepted).
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

// Characters of one terminal width other than 1.
struct WidthRange {
  char32_t first;
  char32_t last;
  std::uint8_t width;
};

extern const std::span<const Mapping> foldings;
extern const std::span<const char32_t> foldedChars;
extern const std::span<const ClassRange> combiningClasses;
extern const std::span<const Composition> compositions;
extern const std::span<const WidthRange> widths;

}  // namespace plovrin::unicode_tables
