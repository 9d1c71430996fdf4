// Public ids, user codes and cursors.
#include "sandbox/store/ids.h"

#include <gtest/gtest.h>

#include <regex>

namespace plovrin::sandbox {
namespace {

// The cases cover a run of spaces, an accent, a separator outside ASCII, names that leave no slug,
// and a cut at the last dash within 40 characters.
TEST(Ids, SlugsAreLowerCaseAsciiWordsJoinedByDashes) {
  struct Case {
    const char* name;
    const char* slug;
  } cases[] = {
      {"Dune: Part Two", "dune-part-two"},
      {"  Past   Lives ", "past-lives"},
      {"Amélie", "amelie"},
      {"WALL·E", "wall-e"},
      {"2001: A Space Odyssey", "2001-a-space-odyssey"},
      {"千と千尋の神隠し", ""},
      {"!!!", ""},
      {"A very long name that goes on and on past the limit of slugs",
       "a-very-long-name-that-goes-on-and-on"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugOf(c.name), c.slug) << c.name;
}

TEST(Ids, PublicIdsMatchTheFormsThatNamesAreResolvedBy) {
  auto db = Database::open(":memory:");
  ASSERT_TRUE(db);
  // The lookup reads only pid, so a table with that one column is enough.
  ASSERT_TRUE((*db)->script("CREATE TABLE things (pid TEXT UNIQUE)"));
  auto named = newPublicID(**db, "things", "Past Lives");
  ASSERT_TRUE(named);
  EXPECT_TRUE(std::regex_match(*named, std::regex("past-lives-[a-z0-9]{6}"))) << *named;
  // A name without Latin letters or digits has an empty slug, so the id is the random word alone,
  // with no dash before it.
  auto bare = newPublicID(**db, "things", "千尋");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(std::regex_match(*bare, std::regex("[a-z0-9]{6}"))) << *bare;
  EXPECT_TRUE(std::regex_match(newUserCode(), std::regex("[BCDFGHJKLMNPQRSTVWXZ]{8}")));
  EXPECT_NE(newToken("sbx_at_"), newToken("sbx_at_"));
}

// Row id 0 is the lowest a cursor accepts. Among the refused, "after:12" is the plain text before
// encoding: its colon is not in the base64url alphabet.
TEST(Ids, CursorsRoundTripAndForgeriesAreRefused) {
  EXPECT_EQ(decodeCursor(encodeCursor(0)), 0);
  EXPECT_EQ(decodeCursor(encodeCursor(1234567)), 1234567);
  for (const char* bad : {"", "abc", "after:12", "!!!!", "YWZ0ZXI6LTE"}) {
    EXPECT_FALSE(decodeCursor(bad)) << bad;
  }
}

}  // namespace
}  // namespace plovrin::sandbox
