// Decoding of forms and escapes.
#include "sandbox/server/request_body.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {
namespace {

// A number in brackets is an ordinary key: "dimensions[0]" gives an object with the key "0", and
// only "[]" makes a list. The second "name" replaces the value of the first, and the unclosed
// "odd[" stays a plain key.
TEST(RequestBody, BracketedFormNamesNestIntoObjectsAndLists) {
  JSON object = formObject({{"name", "Outer Wilds"},
                            {"dimension_ratings[story-k2m4x9]", "9"},
                            {"dimension_ratings[look-p3q8z1]", "7.5"},
                            {"dimensions[0][name]", "Story"},
                            {"dimensions[0][weight]", "3"},
                            {"tags[]", "a"},
                            {"tags[]", "b"},
                            {"name", "Outer Wilds (2019)"},
                            {"odd[", "kept whole"}});
  EXPECT_EQ(object, JSON({{"name", "Outer Wilds (2019)"},
                          {"dimension_ratings", {{"story-k2m4x9", "9"}, {"look-p3q8z1", "7.5"}}},
                          {"dimensions", {{"0", {{"name", "Story"}, {"weight", "3"}}}}},
                          {"tags", {"a", "b"}},
                          {"odd[", "kept whole"}}));
}

// A plus sign is a blank only where the caller asks for it, as parseQuery does; in a path it stays
// a plus. An escape cut short and one with a wrong digit are both refused.
TEST(RequestBody, EscapesAreDecodedAndMalformedOnesRefused) {
  EXPECT_EQ(percentDecode("films%2Fk7qm2x", false), "films/k7qm2x");
  EXPECT_EQ(percentDecode("a+b", false), "a+b");
  EXPECT_EQ(percentDecode("a+b%20c", true), "a b c");
  EXPECT_FALSE(percentDecode("100%", false));
  EXPECT_FALSE(percentDecode("%g1", false));
  // "flag" without "=" and "empty=" come out the same, each with an empty value.
  auto query = parseQuery("search=past+lives&page=2&flag&empty=");
  ASSERT_TRUE(query);
  EXPECT_EQ(*query, (FormPairs{{"search", "past lives"}, {"page", "2"}, {"flag", ""}, {"empty", ""}}));
}

}  // namespace
}  // namespace plovrin::sandbox
