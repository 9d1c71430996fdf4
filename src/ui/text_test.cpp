/*
 * Fixes the edge cases of the text helpers: absent, empty and blank input, Unicode white space,
 * and texts at a length limit and one character past it, which repeat() builds.
 */
#include "ui/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace plovrin::ui {
namespace {

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Text, OrNone) {
  EXPECT_EQ(orNone(std::optional<std::string>()), "-");
  EXPECT_EQ(orNone(std::optional<std::string>(" \t")), "-");
  EXPECT_EQ(orNone(""), "-");
  // A no-break space counts as blank too, so the check has to go beyond ASCII white space.
  EXPECT_EQ(orNone("\u00a0"), "-");
  EXPECT_EQ(orNone(std::optional<std::string>(" kept as is ")), " kept as is ");
}

TEST(Text, FirstNonEmpty) {
  EXPECT_EQ(firstNonEmpty({"", "b", "c"}), "b");
  EXPECT_EQ(firstNonEmpty({"", ""}), "");
  // Only emptiness is tested here, not blankness, so a single blank wins over "b".
  EXPECT_EQ(firstNonEmpty({" ", "b"}), " ");
}

TEST(Text, FirstLine) {
  const struct {
    std::optional<std::string> text;
    std::string line;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"  one line  ", "one line"},
      {"\n\nfirst\nsecond", "first"},
      {"first\r\nsecond", "first"},
      {repeat("a", 60), repeat("a", 60)},
      {repeat("a", 61), repeat("a", 57) + "..."},
      {repeat("é", 61) + "\nmore", repeat("é", 57) + "..."},
  };
  // "é" takes two bytes, so the case with 61 of them fails if lengths are counted, or the text
  // cut, in bytes. The "\r\n" case checks that no "\r" is left at the end.
  for (const auto& c : cases) {
    EXPECT_EQ(firstLine(c.text), c.line) << c.text.value_or("(absent)");
  }
}

TEST(Text, OneLine) {
  // With 40 characters here and 2 for ": ", a second text of 48 reaches exactly 90. One of 49
  // makes 91, and the cut at 87 leaves 45 of it.
  const std::string name = repeat("n", 40);
  const struct {
    std::vector<std::string> texts;
    std::string line;
  } cases[] = {
      {{"  validation   failed\n", "", " \t", "name\tis  taken "}, "validation failed: name is taken"},
      {{"", ""}, ""},
      {{"é\u00a0\u00a0é"}, "é é"},
      {{name, repeat("m", 48)}, name + ": " + repeat("m", 48)},          // 90: as is
      {{name, repeat("m", 49)}, name + ": " + repeat("m", 45) + "..."},  // 91: 87 and "..."
      {{repeat("ü", 91)}, repeat("ü", 87) + "..."},
  };
  for (const auto& c : cases) {
    // The views point into the strings of c, which outlive the call.
    const std::vector<std::string_view> texts(c.texts.begin(), c.texts.end());
    EXPECT_EQ(oneLine(texts), c.line);
  }
  // A braced list goes through the initializer_list overload.
  EXPECT_EQ(oneLine({"name", "taken"}), "name: taken");
}

TEST(Text, CountAndPlural) {
  EXPECT_EQ(count(1, "topic"), "1 topic");
  EXPECT_EQ(count(0, "topic"), "0 topics");
  // count() appends a plain "s" whatever the noun's ending; the endings are handled by plural().
  EXPECT_EQ(count(12, "category"), "12 categorys");
  EXPECT_EQ(count(-1, "day"), "-1 days");

  const struct {
    const char* noun;
    const char* plural;
  } cases[] = {
      {"category", "categories"}, {"status", "statuses"}, {"topic", "topics"}, {"day", "daies"}, {"", "s"}};
  for (const auto& c : cases) {
    EXPECT_EQ(plural(c.noun), c.plural) << c.noun;
  }
}

}  // namespace
}  // namespace plovrin::ui
