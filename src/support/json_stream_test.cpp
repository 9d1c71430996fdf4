/*
 * Feeds JSON texts to JSONObjectStream in pieces and holds the outcome against what parseJSON
 * makes of the same text. A recording handler rebuilds the object from the calls it gets, one
 * helper drives a stream through feed and finish, and another repeats that for many ways of
 * cutting and then tries parseJSONText. The remaining tests pin down what such a comparison leaves
 * open: when items are handed over, which byte a message names, and that an error stays final.
 */
#include "support/json_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace plovrin {
namespace {

// Puts the object back together from what the stream handed over: members whole, and arrays from
// their items, in the order they came (a name given twice keeps its first place, as the parser does).
struct Gathering : JSONMemberHandler {
  // A name listed here goes item by item only if its value is an array; with "topics": null the
  // value still comes through member.
  std::set<std::string> streamed = {"data", "topics"};
  JSON object = JSON::object();
  std::string open;  // the member whose items are coming
  std::vector<std::string> calls;
  std::size_t failAfterItems = 0;  // 0: never
  std::size_t items = 0;

  bool itemsOf(std::string_view name) override { return streamed.contains(std::string(name)); }
  Status member(const std::string& name, JSON&& value) override {
    calls.push_back("member " + name);
    object[name] = std::move(value);
    return ok();
  }
  Status itemsStart(const std::string& name) override {
    calls.push_back("start " + name);
    open = name;
    // Starting from a fresh array drops what an earlier member of the same name left, so "data":
    // [1] followed by "data": [2, 3] ends as [2, 3].
    object[name] = JSON::array();
    return ok();
  }
  Status item(JSON&& value) override {
    // Relies on itemsStart having set the open name and put an array there.
    object[open].push_back(std::move(value));
    // The count goes up before the comparison, so a limit of 2 fails the second item, which is
    // already stored by then, and a limit of 0 can't match.
    if (++items == failAfterItems) return Error("the printer is full");
    return ok();
  }
  Status itemsEnd() override {
    calls.push_back("end " + open);
    return ok();
  }
};

// The text fed in pieces cut at the places given; the object, or the error.
Result<JSON> streamed(std::string_view text, const std::vector<std::size_t>& cuts) {
  Gathering gathering;
  JSONObjectStream stream(gathering);
  std::size_t from = 0;
  // The cuts must ascend and stay within the text, or cut - from wraps around. For 8 bytes and the
  // cut 3, the pieces are bytes 0 to 2 and 3 to 7.
  for (std::size_t cut : cuts) {
    PLOVRIN_CHECK(stream.feed(text.substr(from, cut - from)));
    from = cut;
  }
  // The rest after the last cut. It is an empty piece when that cut is the end of the text, which
  // the stream must take without harm.
  PLOVRIN_CHECK(stream.feed(text.substr(from)));
  PLOVRIN_CHECK(stream.finish());
  EXPECT_EQ(stream.bytesRead(), text.size());
  return gathering.object;
}

// Every way of cutting the text in two, and byte by byte: the stream gives what parseJSON gives, and
// refuses what it refuses.
void expectSameAsParseJSON(const std::string& text) {
  SCOPED_TRACE(text.size() < 200 ? text : text.substr(0, 200) + "...");
  auto whole = parseJSON(text);
  // Three outcomes follow from this: an object must come out equal, any other value must fail with
  // its kind named, and a refused text must fail too. The empty text is left out of the stream's
  // part, because the stream accepts it where parseJSON does not.
  const bool object = whole && whole->is_object();
  std::vector<std::vector<std::size_t>> ways = {{}};
  // The cuts 0 and size() give an empty first or last piece. Texts of 400 bytes or more skip the
  // single cuts, since each cut parses the whole text again and the work grows with the square of
  // the length.
  for (std::size_t cut = 0; cut <= text.size() && text.size() < 400; ++cut) ways.push_back({cut});
  std::vector<std::size_t> everyByte;
  // Pieces of one byte split every escape, number, literal and multibyte character at each
  // possible place.
  for (std::size_t cut = 1; cut < text.size(); ++cut) everyByte.push_back(cut);
  ways.push_back(everyByte);
  for (const auto& cuts : ways) {
    auto got = streamed(text, cuts);
    if (object) {
      // A failed ASSERT leaves only this helper, which must return void for it; the calling test
      // goes on with its next text.
      ASSERT_TRUE(got) << got.error().message() << " (cuts: " << cuts.size() << ")";
      // Comparing the dumps is stricter than comparing the values: 1 and 1.0 are equal as JSON
      // values but are written differently, and the order of members counts as well.
      EXPECT_EQ(got->dump(), whole->dump());
    } else if (!text.empty()) {
      ASSERT_FALSE(got) << got->dump();
      // Only the kind of a valid non-object is compared. For a text both refuse, the wordings
      // differ by design.
      if (whole) {
        EXPECT_EQ(got.error().message(), std::string("expected a JSON object, got ") + whole->type_name());
      }
    }
  }
  // The parser of the stream on its own.
  auto alone = parseJSONText(text);
  ASSERT_EQ(static_cast<bool>(alone), static_cast<bool>(whole))
      << (alone ? alone->dump() : alone.error().message());
  if (whole) {
    EXPECT_EQ(alone->dump(), whole->dump());
  }
}

TEST(JSONObjectStream, ReadsWhatParseJSONReads) {
  // The same shapes appear under "data" or "topics" and under other names, so that they travel
  // both the item path and the whole-member path. The integers sit on both sides of the 64-bit
  // limits: 18446744073709551615 is the largest unsigned value, and one more no longer fits. Raw
  // strings leave the backslashes to the JSON parser.
  const std::vector<std::string> texts = {
      "{}",
      " \t\r\n{ } \n",
      "\xEF\xBB\xBF{\"a\": 1}",
      R"({"a": 1, "b": [1, 2, 3], "c": {"d": [true, false, null]}})",
      R"({"data": [{"id": "x", "n": [1, {"z": null}]}, {"id": "y"}], "pagination": {"currentPage": 1}})",
      R"({"pagination": {"currentPage": 1}, "data": [], "topics": null})",
      R"({"data": {"id": "x"}, "topics": "text", "other": [1, 2]})",
      R"({"data": [[], {}, [[]], "", 0, -0, 0.5]})",
      R"({"a": 1, "b": 2, "a": 3, "data": [1], "data": [2, 3]})",
      R"({"s": "\u00e9\ud83d\ude00\n\t\"\\\/\b\f\r é😀 \u0000 \uFFFF"})",
      R"({"n": [0, -0, 1.5, -1.5e10, 1E+2, 1e-2, 2.5E-3, 1e-400, -1e-400, 0.1, 1e308, 4.9e-324]})",
      R"({"n": [18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]})",
      R"({"n": [123456789012345678901234567890, 9007199254740993, -1, 100, 1.0, 10e0]})",
      R"({"u": "\u0041\u00DF\u6771\uD834\uDD1E", "k\u00e9y": 1, "": 2})",
      "{\"data\":[{\"id\":\"a\"},{\"id\":\"b\"}]}",
  };
  for (const auto& text : texts) expectSameAsParseJSON(text);
}

TEST(JSONObjectStream, RefusesWhatParseJSONRefuses) {
  const std::vector<std::string> texts = {
      " ",
      "{",
      "{\"a\"",
      "{\"a\":}",
      "{\"a\":1,}",
      "{,}",
      "{\"data\":[1,]}",
      "{\"data\":[,1]}",
      "{\"data\":[1 2]}",
      "{\"data\":[1}",
      "{\"data\":{\"a\":1]}",
      "{\"a\":01}",
      "{\"a\":-}",
      "{\"a\":-a}",
      "{\"a\":1.}",
      "{\"a\":.5}",
      "{\"a\":1e}",
      "{\"a\":1e+}",
      "{\"a\":+1}",
      "{\"a\":tru}",
      "{\"a\":nul}",
      "{\"a\":truex}",
      "{\"a\":NaN}",
      "{\"a\":\"x\\u12\"}",
      "{\"a\":\"x\\u12G4\"}",
      "{\"a\":\"\\ud800\"}",
      "{\"a\":\"\\udc00\"}",
      "{\"a\":\"\\ud800\\u0041\"}",
      "{\"a\":\"\\ud800x\"}",
      "{\"a\":\"\\x\"}",
      "{\"a\":\"tab\there\"}",
      "{\"a\":\"line\nbreak\"}",
      "{\"a\":\"\xC0\x80\"}",
      "{\"a\":\"\xED\xA0\x80\"}",
      "{\"a\":\"\xF5\x80\x80\x80\"}",
      "{\"a\":\"\x80\"}",
      "{\"a\":\"\xE0\x80\x80\"}",
      "{\"a\":\"\xF4\x90\x80\x80\"}",
      "{\"a\":\"\xE2\x82\"}",
      "{\"a\":\"unterminated}",
      "{\"a\":1}x",
      "{\"a\":1}{}",
      "{\"a\":1} ,",
      "\xEF\xBB{}",
      "\xEF{}",
      "\xEF\xBB\xBF",
      "{\"a\":1e999}",
      "{\"a\":-1e999}",
      "{'a':1}",
      "{a:1}",
      "{\"a\" 1}",
      "{\"data\":[{\"id\":1}",
      "{\"data\":[{\"id\":1}]",
      "[1, 2",
      "[1, 2]]",
      "\"text",
      "12 13",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // Needed because the helper only checks agreement: a text that both parsers accept would pass
    // it unnoticed.
    ASSERT_FALSE(parseJSON(text)) << "parseJson takes it";
    expectSameAsParseJSON(text);
  }
}

TEST(JSONObjectStream, AnythingButAnObjectIsNamed) {
  for (const auto& [text, kind] : std::vector<std::pair<std::string, std::string>>{{"[1, 2]", "array"},
                                                                                   {" \"x\" ", "string"},
                                                                                   {"5", "number"},
                                                                                   {"null", "null"},
                                                                                   {"true", "boolean"}}) {
    expectSameAsParseJSON(text);
    // The error may come from feed or from finish, and streamed returns either. After "5" more
    // digits could still follow, so only the end of the text completes that number.
    auto got = streamed(text, {});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "expected a JSON object, got " + kind);
  }
}

TEST(JSONObjectStream, AnEmptyTextHandsNothingOver) {
  Gathering gathering;
  JSONObjectStream stream(gathering);
  // Finishing without any feed is the empty text.
  EXPECT_TRUE(stream.finish());
  EXPECT_TRUE(gathering.calls.empty());
}

TEST(JSONObjectStream, NestingIsBoundAsParseJSONBindsIt) {
  // The object is one level, the array of items a second: an item may nest 998 levels more.
  for (int levels : {997, 998, 999, 1200}) {
    SCOPED_TRACE(levels);
    std::string item = std::string(static_cast<std::size_t>(levels), '[') +
                       std::string(static_cast<std::size_t>(levels), ']');
    // With 998 levels the total is 1 + 1 + 998 = 1000, the deepest allowed; 999 makes 1001. The
    // second call puts the same depth under a member read whole, so both paths must count alike.
    expectSameAsParseJSON("{\"data\": [" + item + "]}");
    expectSameAsParseJSON("{\"other\": [" + item + "]}");
    auto got = streamed("{\"data\": [" + item + "]}", {});
    if (levels > 998) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), nestedTooDeepError().message());
    }
  }
  // Too deep is told as soon as it is seen, without waiting for the rest.
  Gathering gathering;
  JSONObjectStream stream(gathering);
  // Nothing here is closed and finish is not called, so the error has to come from feed itself.
  auto fed = stream.feed("{\"data\": [" + std::string(2000, '['));
  ASSERT_FALSE(fed);
  EXPECT_EQ(fed.error().message(), nestedTooDeepError().message());
}

TEST(JSONObjectStream, HandsItemsOverAsTheyArrive) {
  Gathering gathering;
  JSONObjectStream stream(gathering);
  // The piece stops right after the second item's brace. That brace completes the item, so it must
  // be handed over without waiting for a comma or a bracket.
  ASSERT_TRUE(stream.feed(R"({"collection": {"id": "c"}, "topics": [{"id": "a"}, {"id": "b"})"));
  // Both items are in before the array has ended.
  EXPECT_EQ(gathering.object["topics"].size(), 2u);
  // The handler records no call for single items, which is why none shows up between start and
  // end.
  EXPECT_EQ(gathering.calls, (std::vector<std::string>{"member collection", "start topics"}));
  ASSERT_TRUE(stream.feed(R"(, {"id": "c"}], "meta": {"total": 3}})"));
  ASSERT_TRUE(stream.finish());
  EXPECT_EQ(gathering.calls,
            (std::vector<std::string>{"member collection", "start topics", "end topics", "member meta"}));
  EXPECT_EQ(gathering.object["topics"].size(), 3u);
}

TEST(JSONObjectStream, ATextCutShortIsAnErrorAndNeverAWholeObject) {
  const std::string text = R"({"data": [{"id": "a"}, {"id": "b"}], "meta": {"total": 2}})";
  // Starts at 1 because a text of no bytes is not an error, and stops one short of the full text,
  // where only the closing brace is missing.
  for (std::size_t length = 1; length < text.size(); ++length) {
    Gathering gathering;
    JSONObjectStream stream(gathering);
    auto fed = stream.feed(text.substr(0, length));
    if (!fed) continue;
    auto finished = stream.finish();
    ASSERT_FALSE(finished) << length;
    EXPECT_EQ(finished.error().message(),
              fmt::format("the JSON ends after {} bytes, before its end", length));
  }
}

TEST(JSONObjectStream, AnErrorOfTheHandlerStopsTheReadingForGood) {
  Gathering gathering;
  gathering.failAfterItems = 2;
  JSONObjectStream stream(gathering);
  auto fed = stream.feed(R"({"data": [1, 2, 3, 4]})");
  ASSERT_FALSE(fed);
  EXPECT_EQ(fed.error().message(), "the printer is full");
  // Items 3 and 4 lay in the same piece, yet the handler did not get them.
  EXPECT_EQ(gathering.items, 2u);
  // Even a piece with no bytes returns the stored error again.
  EXPECT_EQ(stream.feed("").error().message(), "the printer is full");
  EXPECT_EQ(stream.finish().error().message(), "the printer is full");
}

TEST(JSONObjectStream, MessagesSayWhereTheTextGoesWrong) {
  // Bytes count from 0, and the one named is where the faulty token or escape begins: in the
  // second case byte 7 is the backslash, not the quote at byte 11 where a digit is missing, and
  // 1e999 is reported at its first digit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"data": [1, x]})", "invalid JSON at byte 13: unexpected 'x'"},
      {R"({"a": "\u12"})", "invalid JSON at byte 7: invalid string: '\\u' must be followed by 4 hex digits"},
      {"{\"a\": \"\x01\"}",
       "invalid JSON at byte 7: invalid string: control character U+0001 must be escaped"},
      {R"({"a": 1e999})", "invalid JSON at byte 6: number overflow parsing '1e999'"},
      {R"({"a": 1} x)", "invalid JSON at byte 9: unexpected 'x' after the end of the JSON"},
  };
  for (const auto& [text, message] : cases) {
    // The position must count from the start of the text and not of the piece, and a number cut in
    // two must still be quoted whole.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      auto got = streamed(text, {cut});
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), message) << text << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace plovrin
