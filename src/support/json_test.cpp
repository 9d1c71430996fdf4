/*
 * Checks the exact text jsonForm writes and what parseJSON accepts, refuses and reports. Most
 * tests are tables pairing an input with its expected form; jsonForm ends its output with a
 * newline, which the tables leave out and the loops add. One table runs a text through both
 * functions, to show that integers survive the round trip.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace plovrin {
namespace {

TEST(JSONForm, Numbers) {
  // Plain digits are used from 0.000001 up to below 1e21, an exponent outside that. NaN and
  // infinity have no JSON form and become null. 9007199254740993 is 2^53 + 1, which no double can
  // hold, so it shows that integers don't pass through one.
  const struct {
    JSON value;
    std::string form;
  } cases[] = {
      {8.0, "8"},
      {7.5, "7.5"},
      {0.1, "0.1"},
      {-0.5, "-0.5"},
      {0.0, "0"},
      {100.25, "100.25"},
      {0.000123, "0.000123"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {5e-324, "5e-324"},
      {1e20, "100000000000000000000"},
      // Shortest digits, not the exact binary value (which ends in ...683968).
      {1.2345678901234568e20, "123456789012345680000"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {9007199254740993LL, "9007199254740993"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonForm(c.value), c.form + "\n") << c.form;
  }
}

TEST(JSONForm, Strings) {
  const struct {
    std::string text;
    std::string form;
  } cases[] = {
      {"<b> & </b>", R"("<b> & </b>")"},
      {"été 日本 🎬", R"("été 日本 🎬")"},
      {"\u2028", "\"\u2028\""},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\nb\tc\rd\be\f", R"("a\nb\tc\rd\be\f")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      // Each invalid byte becomes U+FFFD; a cut-off sequence is two bad bytes.
      {"a\xff"
       "b",
       "\"a\uFFFD"
       "b\""},
      {"\xe2\x82", "\"\uFFFD\uFFFD\""},
      {"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonForm(JSON(c.text)), c.form + "\n") << c.form;
  }
}

TEST(JSONForm, LayoutKeepsMemberOrderUnlessSorted) {
  // The names are added out of alphabetical order at both levels, so the sorted form shows that
  // sorting reaches nested objects, while arrays keep their order.
  JSON value = JSON::object();
  value["zeta"] = 1;
  value["alpha"] = JSON::array({true, nullptr, JSON::object(), JSON::array()});
  value["mid"] = JSON::object();
  value["mid"]["b"] = "x";
  value["mid"]["a"] = JSON::array({1.5});

  EXPECT_EQ(jsonForm(value), R"({
  "zeta": 1,
  "alpha": [
    true,
    null,
    {},
    []
  ],
  "mid": {
    "b": "x",
    "a": [
      1.5
    ]
  }
}
)");
  EXPECT_EQ(jsonForm(value, JSONOrder::sorted), R"({
  "alpha": [
    true,
    null,
    {},
    []
  ],
  "mid": {
    "a": [
      1.5
    ],
    "b": "x"
  },
  "zeta": 1
}
)");
  EXPECT_EQ(jsonForm(JSON::array()), "[]\n");
  EXPECT_EQ(jsonForm(JSON::object()), "{}\n");
  EXPECT_EQ(jsonForm(JSON()), "null\n");
}

TEST(ParseJSON, KeepsIntegersExactWhenReprinted) {
  // An empty form marks a text that must be refused; it can't be mistaken for a result, since a
  // printed value is never empty. The integer of 24 digits exceeds 64 bits, becomes a double and
  // prints as 1e+23.
  const struct {
    std::string text;
    std::string form;
  } cases[] = {
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9007199254740993", "9007199254740993"},
      {"1.0", "1"},
      {"2.50", "2.5"},
      {"1E400000", ""},  // out of range: an error
      {"100000000000000000000000", "1e+23"},
      {"{\"b\": [1, 2], \"a\": \"<&>\"}", "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": \"<&>\"\n}"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseJSON(c.text);
    if (c.form.empty()) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(jsonForm(*parsed), c.form + "\n") << c.text;
  }
}

TEST(ParseJSON, ReportsTheParsersMessage) {
  const auto parsed = parseJSON("{\"a\": tru}");
  ASSERT_FALSE(parsed);
  // Searching backwards from position 0 makes this a test of the beginning only, leaving the rest
  // of the wording free. Column 10 is the closing brace, found where the "e" of true should be.
  EXPECT_EQ(parsed.error().message().rfind("parse error at line 1, column 10", 0), 0u)
      << parsed.error().message();
  EXPECT_FALSE(parseJSON(""));
  EXPECT_FALSE(parseJSON("[1] x"));
}

TEST(ParseJSON, RefusesNestingBeyondTheLimit) {
  // A depth of 3 gives [[[]]].
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJSON(nested(kMaxJSONDepth)));
  const auto tooDeep = parseJSON(nested(kMaxJSONDepth + 1));
  ASSERT_FALSE(tooDeep);
  EXPECT_EQ(tooDeep.error().message(), "JSON nested more than 1000 levels deep");
  // Brackets inside texts are not nesting.
  EXPECT_TRUE(parseJSON("[\"" + std::string(5000, '[') + "\\\"[\"]"));
}

}  // namespace
}  // namespace plovrin
