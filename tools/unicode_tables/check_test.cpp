// The table-driven foldCase and displayWidth (support/unicode_windows.cpp) against utf8proc itself,
// called exactly as support/unicode_posix.cpp calls it: every character alone, the sequences that
// compose or reorder, Hangul, invalid bytes, and random mixes of all of them.

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/unicode.h"
#include "support/unicode_tables.h"

namespace plovrin {
namespace {

// Gives the expected result of foldCase. The text is tried as it is first; utf8proc_map refuses
// invalid UTF-8, and only then is the text repaired with toValidUtf8 and folded again.
std::string utf8procFold(std::string_view text) {
  constexpr auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE);
  const auto fold = [&](std::string_view valid, std::string& out) {
    utf8proc_uint8_t* folded = nullptr;
    const auto size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                                   static_cast<utf8proc_ssize_t>(valid.size()), &folded, options);
    // utf8proc_map allocates its result with malloc, so it has to go back through free. After an
    // error the pointer is null, which needs no release.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
    if (size < 0) return false;
    out.assign(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(size));
    return true;
  };
  std::string out;
  if (text.empty() || fold(text, out)) return out;
  fold(toValidUtf8(text), out);
  return out;
}

std::size_t utf8procWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    // An invalid sequence counts as one column, the width of the replacement character shown for
    // it. Zero or less adds nothing.
    const int columns = rune.valid ? utf8proc_charwidth(static_cast<utf8proc_int32_t>(rune.value)) : 1;
    if (columns > 0) width += static_cast<std::size_t>(columns);
    at += rune.size;
  }
  return width;
}

std::string utf8(std::initializer_list<char32_t> chars) {
  std::string out;
  for (const char32_t c : chars) appendRune(out, c);
  return out;
}

// Surrogates are code points that UTF-8 can't encode, so the sweep leaves them out.
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Reports at most a few mismatches of a sweep, each with the text's bytes.
class Mismatches {
 public:
  // Checks both functions on the same text. The counter goes up only on a mismatch, and both kinds
  // share the limit of ten messages; later ones are still counted.
  void check(std::string_view text) {
    const std::string expected = utf8procFold(text), got = foldCase(text);
    if (expected != got && ++count_ <= 10)
      ADD_FAILURE() << "fold of " << hex(text) << ": utf8proc " << hex(expected) << ", tables " << hex(got);
    const std::size_t expectedWidth = utf8procWidth(text), gotWidth = displayWidth(text);
    if (expectedWidth != gotWidth && ++count_ <= 10)
      ADD_FAILURE() << "width of " << hex(text) << ": utf8proc " << expectedWidth << ", tables " << gotWidth;
  }
  // The verdict falls when the object goes out of scope, so it has to live inside the test's body.
  // It gives the full count, also beyond the ten reported.
  ~Mismatches() { EXPECT_EQ(count_, 0u) << "mismatches in all"; }

 private:
  static std::string hex(std::string_view text) {
    std::string out;
    // Just enough for two digits, the space and the closing NUL.
    char digits[4];
    for (const unsigned char byte : text) {
      std::snprintf(digits, sizeof digits, "%02X ", byte);
      out += digits;
    }
    return out;
  }
  std::size_t count_ = 0;
};

TEST(UnicodeTables, EveryCharacterAloneAndBeforeAMark) {
  Mismatches mismatches;
  // Over a million characters with three texts each, about 3.3 million checks, which is why
  // failures are limited in number.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (isSurrogate(c)) continue;
    mismatches.check(utf8({c}));
    // An acute accent composes with many letters; a dot below moves before marks of a higher class.
    mismatches.check(utf8({c, 0x0301}));
    // The dot above has class 230 and the dot below 220, so canonical order puts the dot below
    // first, and it may then compose with the letter before the other does.
    mismatches.check(utf8({c, 0x0307, 0x0323}));
  }
}

TEST(UnicodeTables, EveryCompositionAndWhatBlocksIt) {
  Mismatches mismatches;
  // Takes its pairs from the table under test; a pair missing from the table shows up only in the
  // sweeps that don't depend on it.
  for (const auto& c : unicode_tables::compositions) {
    mismatches.check(utf8({c.first, c.second}));
    mismatches.check(utf8({c.first, 0x0316, c.second}));  // a mark of a lower class does not block
    mismatches.check(utf8({c.first, 0x0315, c.second}));  // class 232 blocks most
    mismatches.check(utf8({c.first, 'a', c.second}));     // a starter between always blocks
    // The second mark comes twice: after the first has composed, the other must be tried against
    // the result.
    mismatches.check(utf8({c.first, c.second, c.second}));
  }
}

// There are 19 leading consonants, 21 vowels and 28 trailing positions, of which the first,
// 0x11A7, stands for none. The loops run a little past these ranges, where nothing may compose by
// the rule: vowels, for one, start at 0x1160 though the first that composes is 0x1161.
TEST(UnicodeTables, HangulComposesByRule) {
  Mismatches mismatches;
  for (char32_t l = 0x1100; l < 0x1100 + 19 + 2; ++l) {
    for (char32_t v = 0x1160; v < 0x1161 + 21 + 2; ++v) {
      mismatches.check(utf8({l, v}));
      for (char32_t t = 0x11A6; t < 0x11A7 + 28 + 2; ++t) mismatches.check(utf8({l, v, t}));
    }
  }
  // Each block of 28 syllables starts with one that has no trailing consonant and can still take
  // one. As 28 is 4 times 7, the step meets each of these, and three that are already complete in
  // every block.
  for (char32_t s = 0xAC00; s <= 0xD7A3; s += 7) {
    for (char32_t t = 0x11A6; t < 0x11A7 + 28 + 2; ++t) mismatches.check(utf8({s, t}));
  }
}

TEST(UnicodeTables, InvalidBytesFoldAsReplacementCharacters) {
  Mismatches mismatches;
  // Among these are a byte that never occurs in UTF-8, sequences cut short, an encoded surrogate,
  // a value above 0x10FFFF, an overlong slash, and a stray continuation byte after a valid
  // character.
  for (const std::string text : {"\xff", "A\xc3", "\xc3(\xcc\x81", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                 "\xc0\xaf", "E\xcc\x81\xe2\x82", "\xe2\x82\xac\x80"}) {
    mismatches.check(text);
  }
}

TEST(UnicodeTables, RandomMixesOfEverything) {
  // Letters that fold to several characters, marks of many classes, Hangul jamo, wide and
  // zero-width characters, and bytes that are no UTF-8 at all.
  const std::vector<std::string> pieces = {"a",
                                           "A",
                                           "\xc3\x9f",
                                           utf8({0x0130}),
                                           utf8({0x1E9E}),
                                           utf8({0x0390}),
                                           utf8({0x1F80}),
                                           utf8({0x0345}),
                                           utf8({0x0301}),
                                           utf8({0x0308}),
                                           utf8({0x0323}),
                                           utf8({0x0327}),
                                           utf8({0x031B}),
                                           utf8({0x0315}),
                                           utf8({0x05B0}),
                                           utf8({0x0F71}),
                                           utf8({0x0F72}),
                                           utf8({0x3099}),
                                           utf8({0x304B}),
                                           utf8({0x1100}),
                                           utf8({0x1161}),
                                           utf8({0x11A8}),
                                           utf8({0xAC00}),
                                           utf8({0x4E00}),
                                           utf8({0x200B}),
                                           utf8({0x1F600}),
                                           utf8({0xFB01}),
                                           utf8({0x0B47}),
                                           utf8({0x0B3E}),
                                           utf8({0x0DD9}),
                                           utf8({0x0DCF}),
                                           "\x80",
                                           "\xe2\x82",
                                           "\t",
                                           " "};
  // The fixed seed gives the same texts in every run, so a mismatch can be repeated. Plain
  // remainders are used below because the results of the standard distributions differ between
  // libraries.
  std::mt19937 random(20240611);
  Mismatches mismatches;
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 8);
    // Pieces are joined as bytes, so broken ones can complete each other: "\xe2\x82" followed by
    // "\x80" is the valid character U+2080.
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    mismatches.check(text);
  }
}

}  // namespace
}  // namespace plovrin
