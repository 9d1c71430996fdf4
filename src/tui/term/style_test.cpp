// Styles as SGR: colours by depth and background, none at all under NO_COLOR, and the
// terminal's answer about its background read out of the bytes around it.
#include "tui/term/style.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tui/term/background.h"

namespace plovrin::tui::term {
namespace style_test {

// Checks the styling and the reply parsing on plain values, with no terminal: palettes are written
// out, terminal bytes are string literals, and the environment is a lambda over a copied map. That
// lambda gives an empty string for a name it lacks, so unset and set-but-empty look the same to
// colorDepthOf. The reply tests cover the scanning that queryBackground relies on to separate
// answers from typed keys.
platform::Environment environment(std::map<std::string, std::string> values) {
  return [values](std::string_view name) {
    const auto found = values.find(std::string(name));
    return found == values.end() ? std::string() : found->second;
  };
}

const Style kAccent{.bold = true, .foreground = AdaptiveColor{"#cc6246", "#e07a5f"}};

TEST(Style, ColourByDepthAndBackground) {
  EXPECT_EQ(kAccent.render("hi", {ColorDepth::trueColor, true}), "\x1b[1;38;2;224;122;95mhi\x1b[0m");
  EXPECT_EQ(kAccent.render("hi", {ColorDepth::trueColor, false}), "\x1b[1;38;2;204;98;70mhi\x1b[0m");
  // In the cube, 173 is 16 + 36*4 + 6*2 + 1, which is levels 215, 135, 95: the nearest steps to
  // 224, 122, 95.
  EXPECT_EQ(kAccent.render("hi", {ColorDepth::ansi256, true}), "\x1b[1;38;5;173mhi\x1b[0m") << "#d7875f";
  EXPECT_EQ(kAccent.render("hi", {ColorDepth::none, true}), "\x1b[1mhi\x1b[0m") << "attributes stay";
  EXPECT_EQ(Style{.foreground = kAccent.foreground}.render("hi", {ColorDepth::none, true}), "hi");
  // The line breaks stay outside the sequences, and the empty line gets none.
  EXPECT_EQ(kAccent.render("a\n\nb", {ColorDepth::none, true}), "\x1b[1ma\x1b[0m\n\n\x1b[1mb\x1b[0m")
      << "each line on its own";
}

TEST(Style, NearestOfThe256Colours) {
  EXPECT_EQ(nearestAnsi256({0, 0, 0}), 16);
  EXPECT_EQ(nearestAnsi256({255, 255, 255}), 231);
  EXPECT_EQ(nearestAnsi256({255, 0, 0}), 196);
  // 246 is grey 148 (8 + 10*14), closer to 155, 149, 142 than any cube colour.
  EXPECT_EQ(nearestAnsi256({0x9b, 0x95, 0x8e}), 246) << "a grey goes to the grey ramp";
  EXPECT_FALSE(parseHexColor("cc6246"));
  EXPECT_FALSE(parseHexColor("#cc624g"));
}

TEST(Style, DepthComesFromTheEnvironment) {
  EXPECT_EQ(colorDepthOf(environment({})), ColorDepth::ansi256);
  EXPECT_EQ(colorDepthOf(environment({{"COLORTERM", "truecolor"}})), ColorDepth::trueColor);
  EXPECT_EQ(colorDepthOf(environment({{"COLORTERM", "24bit"}})), ColorDepth::trueColor);
  EXPECT_EQ(colorDepthOf(environment({{"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}})), ColorDepth::none);
  EXPECT_EQ(colorDepthOf(environment({{"NO_COLOR", ""}})), ColorDepth::ansi256)
      << "set but empty counts as unset";
  EXPECT_EQ(colorDepthOf(environment({{"TERM", "dumb"}})), ColorDepth::none);
}

TEST(TerminalReplies, TheBackgroundAnswerIsTakenOutOfTypedKeys) {
  // The literal is split after \x07 because a hex escape would otherwise take the typed b as
  // another digit.
  const TerminalReplies both = scanReplies(
      "a\x1b]11;rgb:ffff/fefe/f0f0\x07"
      "b\x1b[?62;22c"
      "c");
  ASSERT_TRUE(both.background);
  EXPECT_FALSE(isDark(*both.background));
  EXPECT_TRUE(both.attributesSeen);
  EXPECT_EQ(both.rest, "abc");

  const TerminalReplies onlyAttributes = scanReplies("\x1b[?1;2c");
  EXPECT_FALSE(onlyAttributes.background);
  EXPECT_TRUE(onlyAttributes.attributesSeen) << "no colour answer is coming";

  // queryBackground rescans all it has read so far, so an answer cut between two reads is still
  // found once its end arrives.
  const TerminalReplies cut = scanReplies("\x1b]11;rgb:00");
  EXPECT_FALSE(cut.background);
  EXPECT_EQ(cut.rest, "\x1b]11;rgb:00") << "an unfinished answer is left for the key decoder";

  EXPECT_TRUE(isDark(*parseColorValue("rgb:1e/1e/2e")));
  EXPECT_FALSE(isDark(*parseColorValue("#fdf6e3")));
  // Refused in turn: a channel of five digits, a missing channel and an empty one.
  EXPECT_FALSE(parseColorValue("rgb:12345/0/0"));
  EXPECT_FALSE(parseColorValue("rgb:ff/ff"));
  EXPECT_FALSE(parseColorValue("rgb:/ff/ff"));
}

}  // namespace style_test
}  // namespace plovrin::tui::term
