// JSON nested 100,000 levels deep, far beyond the inputs a fuzzer makes: the one depth limit
// (kMaxJSONDepth) refuses it wherever it comes in, and nothing on the way recurses as deep. The
// record codec decodes values that did not necessarily come through parseJSON, so it refuses
// them too: copying such a value into a JSON or RawJSON member, keeping it as text (a note's
// event) or quoting it in an error would each recurse once per level.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/notes_records.h"
#include "support/json.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

constexpr int kDeep = 100000;
const std::string kRefused = "JSON nested more than 1000 levels deep";

std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

// The text parsed without the depth limit (the JSON library's parser needs no stack per level).
JSON parsedWithoutLimit(const std::string& text) { return JSON::parse(text); }

// A reply whose "member" holds the value.
JSON replyWith(const std::string& member) { return parsedWithoutLimit("{\"member\":" + member + "}"); }

struct Holder {
  JSON any;
  RawJSON raw;
  int number = 0;
  std::vector<int> list;
  std::map<std::string, JSON> form;
};
PLOVRIN_DECLARE_RECORD(Holder);
PLOVRIN_RECORD(Holder, field("any", &Holder::any), field("raw", &Holder::raw),
               field("number", &Holder::number), field("list", &Holder::list), field("form", &Holder::form))

TEST(DeepNesting, ParsingRefusesIt) {
  for (const auto& text : {nestedArrays(kDeep), nestedObjects(kDeep), "[" + nestedObjects(kDeep) + "]"}) {
    auto parsed = parseJSON(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message(), kRefused);
  }
}

TEST(DeepNesting, DecodingRefusesItInEveryKindOfMember) {
  // Each would recurse once per level: quoting the value in the error of a number, copying it
  // into a JSON, RawJSON (a note's event is one) or map member.
  const struct {
    const char* member;
    std::string value;
  } cases[] = {
      {"number", nestedArrays(kDeep)}, {"list", nestedArrays(kDeep)},  {"any", nestedObjects(kDeep)},
      {"raw", nestedArrays(kDeep)},    {"form", nestedObjects(kDeep)},
  };
  for (const auto& [member, value] : cases) {
    SCOPED_TRACE(member);
    auto decoded = fromJSON<Holder>(parsedWithoutLimit(std::string("{\"") + member + "\":" + value + "}"));
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message(), kRefused);
  }
}

TEST(DeepNesting, DecodingRefusesItInListsOfRecords) {
  auto notes = fromJSON<std::vector<api::Note>>(
      parsedWithoutLimit("[{\"type\":\"event\",\"event\":" + nestedArrays(kDeep) + "}]"));
  ASSERT_FALSE(notes.ok());
  EXPECT_EQ(notes.error().message(), kRefused);
}

TEST(DeepNesting, TheLimitItselfIsAllowed) {
  // The reply's object is one level, the member 999 more.
  const JSON reply = replyWith(nestedArrays(kMaxJSONDepth - 1));
  EXPECT_FALSE(nestedTooDeep(reply));
  Holder holder;
  auto decoded = fromJSON(JSON{{"any", reply["member"]}}, holder);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();
  EXPECT_EQ(toJSON(holder)["any"], reply["member"]);
  auto text = parseJSON(jsonForm(reply));
  ASSERT_TRUE(text.ok()) << text.error().message();

  EXPECT_TRUE(nestedTooDeep(replyWith(nestedArrays(kMaxJSONDepth))));
  EXPECT_FALSE(parseJSON(jsonForm(replyWith(nestedArrays(kMaxJSONDepth)))).ok());
}

}  // namespace
}  // namespace plovrin
