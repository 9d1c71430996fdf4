// ASCII text folds and sorts without utf8proc, as utf8proc would fold and sort it: each ASCII
// character alone, and beside a character that only utf8proc maps (which sends the whole text
// through it).
#include "sandbox/store/text.h"

#include <gtest/gtest.h>

#include <string>

namespace plovrin::sandbox {
namespace {

TEST(Text, AsciiFoldsAndSortsAsUtf8procWould) {
  const std::string accent = "\xC3\x89";  // É: folded é (two bytes), sorted e
  for (int c = 0; c < 0x80; ++c) {
    std::string ascii(1, static_cast<char>(c));
    ascii += "Ab";
    EXPECT_EQ(folded(ascii + accent), folded(ascii) + "\xC3\xA9") << c;
    EXPECT_EQ(sortKey(ascii + accent), sortKey(ascii) + "e") << c;
  }
  EXPECT_EQ(folded("Silent HARBOUR 12"), "silent harbour 12");
  EXPECT_EQ(sortKey("Silent HARBOUR 12"), "silent harbour 12");
  EXPECT_EQ(folded("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(sortKey("\xC3\x89T\xC3\x89"), "ete");
}

}  // namespace
}  // namespace plovrin::sandbox
