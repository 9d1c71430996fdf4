#include "support/unicode.h"

#include <gtest/gtest.h>

namespace plovrin {
namespace {

TEST(Unicode, CountsAndCutsByCharacters) {
  const struct {
    std::string text;
    std::size_t count;
    std::string firstTwo;
  } cases[] = {
      {"", 0, ""},
      {"abc", 3, "ab"},
      {"été", 3, "ét"},
      {"日本語", 3, "日本"},
      {"🎬🎞", 2, "🎬🎞"},
      // Invalid bytes count one each: a cut-off sequence, a stray continuation, an overlong
      // slash, a surrogate, and a code point past U+10FFFF.
      {"a\xe2\x82", 3, "a\xe2"},
      {"\x80z", 2, "\x80z"},
      {"\xc0\xaf", 2, "\xc0\xaf"},
      {"\xed\xa0\x80", 3, "\xed\xa0"},
      {"\xf4\x90\x80\x80", 4, "\xf4\x90"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charCount(c.text), c.count) << c.text;
    EXPECT_EQ(firstChars(c.text, 2), c.firstTwo) << c.text;
  }
  EXPECT_EQ(toValidUtf8("a\xe2\x82é\xff"), "a\uFFFD\uFFFDé\uFFFD");
}

TEST(Unicode, TrimsUnicodeWhiteSpace) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"  a b  ", "a b"},
      {"\u00a0x\u3000", "x"},
      {"\u2003été\u2028", "été"},
      {"\u200bx", "\u200bx"},  // a zero-width space is not white space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimSpace(c.text), c.trimmed) << c.text;
    EXPECT_EQ(isBlank(c.text), c.trimmed.empty()) << c.text;
  }
}

TEST(Unicode, MatchesNamesIgnoringCase) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"ÉTÉ", "été", true},         {"Films", "films", true},
      {"STRASSE", "straße", true},  {"e\u0301te\u0301", "été", true},  // decomposed accents compose
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true}, {"films", "film", false},
      {"a\xff", "A\xff", true},     {"a\xff", "a\xfe", true},  // both read as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_EQ(foldCase("ÉTÉ"), "été");
}

TEST(Unicode, MeasuresTerminalColumns) {
  EXPECT_EQ(displayWidth("abc"), 3u);
  EXPECT_EQ(displayWidth("日本"), 4u);
  EXPECT_EQ(displayWidth("e\u0301"), 1u);
  EXPECT_EQ(displayWidth("a\xff"), 2u);
}

}  // namespace
}  // namespace plovrin
