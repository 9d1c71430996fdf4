// What the triggers keep (derived_schema.h) is what a fill from all the rows would give, after
// every kind of change a route makes: ratings added, changed, withdrawn, moved to another topic
// and erased; topics moved, put in the trash and back; categories in the trash; places and
// tracking added, moved and removed. And a file from before gets it all, filled, when it opens.
#include "sandbox/store/derived_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sandbox/store/schema.h"

namespace plovrin::sandbox {
namespace {

// The rows of a query as one text, to compare.
std::string rowsOf(Database& db, const std::string& sql) {
  // Columns a to f are read whatever the query selects, and one it lacks adds only its bar, so a
  // lone count of 0 reads "0||||||". A value under another name would go unseen.
  auto rows = db.query(sql);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error().message());
  if (!rows) return "";
  std::string text;
  for (const auto& row : *rows) {
    for (const char* column : {"a", "b", "c", "d", "e", "f"}) text += row.text(column) + "|";
    text += "\n";
  }
  return text;
}

// Each derived thing as kept, and as worked out anew from the rows.
struct Derived {
  const char* name;
  // Must give the same column names and row order as worked, because the two results are compared
  // as text.
  const char* kept;
  const char* worked;
};

// The worked query for collection_sizes counts by the kept topic_library, so it leans on the entry
// before it. Kept counts of 0 are left out because GROUP BY gives no row for an empty group. The
// tracking query tests deleted_at in the join's ON, so a topic in the trash gives null instead of
// losing its row. The one for latest_ratings ignores the topic's deleted_at: a rating stays there
// while its topic is in the trash.
const Derived kDerived[] = {
    {"latest_ratings",
     "SELECT user_id AS a, topic_id AS b, category_id AS c, rating_id AS d, score AS e, rated_on AS f "
     "FROM latest_ratings ORDER BY 1, 2",
     "SELECT r.user_id AS a, r.topic_id AS b, t.category_id AS c, r.id AS d, r.score AS e, "
     "COALESCE(r.experienced_at, date(r.created_at, 'unixepoch')) AS f FROM ratings r JOIN topics t ON "
     "t.id = r.topic_id WHERE r.deleted_at IS NULL AND r.id = (SELECT r2.id FROM ratings r2 WHERE "
     "r2.topic_id = r.topic_id AND r2.user_id = r.user_id AND r2.deleted_at IS NULL ORDER BY "
     "COALESCE(r2.experienced_at, date(r2.created_at, 'unixepoch')) DESC, r2.id DESC LIMIT 1) ORDER BY 1, 2"},
    {"category_sizes",
     "SELECT category_id AS a, topics AS b FROM category_sizes WHERE topics != 0 ORDER BY 1",
     "SELECT category_id AS a, COUNT(*) AS b FROM topics WHERE deleted_at IS NULL GROUP BY 1 ORDER BY 1"},
    {"collection_topics.topic_library",
     "SELECT collection_id AS a, topic_id AS b, topic_library AS c FROM collection_topics ORDER BY 1, 2",
     "SELECT ct.collection_id AS a, ct.topic_id AS b, CASE WHEN t.deleted_at IS NULL AND k.deleted_at IS "
     "NULL "
     "THEN CASE WHEN k.space_id IS NULL THEN k.owner_id ELSE -k.space_id END END AS c FROM collection_topics "
     "ct "
     "LEFT JOIN topics t ON t.id = ct.topic_id LEFT JOIN categories k ON k.id = t.category_id ORDER BY 1, 2"},
    {"collection_sizes",
     "SELECT collection_id AS a, topic_library AS b, topics AS c FROM collection_sizes WHERE topics != 0 "
     "ORDER BY 1, 2",
     "SELECT collection_id AS a, topic_library AS b, COUNT(*) AS c FROM collection_topics WHERE by_hand = 1 "
     "AND "
     "topic_library IS NOT NULL GROUP BY 1, 2 ORDER BY 1, 2"},
    {"tracking.topic_category",
     "SELECT user_id AS a, topic_id AS b, topic_category AS c FROM tracking ORDER BY 1, 2",
     "SELECT k.user_id AS a, k.topic_id AS b, t.category_id AS c FROM tracking k LEFT JOIN topics t ON t.id "
     "= "
     "k.topic_id AND t.deleted_at IS NULL ORDER BY 1, 2"},
};

// EXPECT lets the remaining comparisons run after one differs, so a failure shows everything that
// one change upset.
void expectKeptAsWorkedOut(Database& db, const std::string& after) {
  for (const auto& derived : kDerived) {
    EXPECT_EQ(rowsOf(db, derived.kept), rowsOf(db, derived.worked)) << derived.name << " after " << after;
  }
}

// For user 1 and topic 1, rating 2 has no experienced_at and counts by its created_at of 200,
// which is 1970-01-01, so rating 1 stays the latest. For topic 3, ratings 5 and 6 share a day and
// the higher id, 6, wins although it was created earlier. Collection 1 mixes two libraries: 1 for
// topics 1 and 2, and -1 for topic 4, whose category is in space 1. Topic 1 in collection 2 has
// by_hand 0 and is not counted.
constexpr const char* kLibrary = R"sql(
INSERT INTO users (id, username, name, email, created_at)
  VALUES (1, 'ann', 'Ann', 'a@x', 0), (2, 'bo', 'Bo', 'b@x', 0);
INSERT INTO spaces (id, pid, name, visibility, created_by, created_at, updated_at)
  VALUES (1, 's', 'S', 'space_members', 1, 0, 0);
INSERT INTO categories (id, pid, owner_id, space_id, name, icon, scale_min, scale_max, visibility, created_at,
  updated_at) VALUES (1, 'films', 1, NULL, 'Films', 'ph-film', 1, 10, 'private', 0, 0),
         (2, 'books', 1, NULL, 'Books', 'ph-book', 1, 5, 'private', 0, 0),
         (3, 'club', 1, 1, 'Club', 'ph-film', 1, 10, 'space_members', 0, 0);
INSERT INTO topics (id, pid, category_id, owner_id, name, visibility, created_at, updated_at)
  VALUES (1, 't1', 1, 1, 'One', 'private', 0, 0), (2, 't2', 1, 1, 'Two', 'private', 0, 0),
         (3, 't3', 2, 1, 'Three', 'private', 0, 0), (4, 't4', 3, 1, 'Four', 'private', 0, 0);
INSERT INTO ratings (id, pid, topic_id, user_id, score, experienced_at, created_at, updated_at)
  VALUES (1, 'r1', 1, 1, 7, '2025-01-01', 100, 100), (2, 'r2', 1, 1, 8, NULL, 200, 200),
         (3, 'r3', 1, 2, 6, '2025-02-01', 100, 100), (4, 'r4', 2, 1, 9.5, '2025-03-01', 100, 100),
         (5, 'r5', 3, 1, 4, '2025-03-01', 100, 100), (6, 'r6', 3, 1, 5, '2025-03-01', 50, 50);
INSERT INTO collections (id, pid, owner_id, space_id, name, visibility, created_at, updated_at)
  VALUES (1, 'c1', 1, NULL, 'Mine', 'private', 0, 0), (2, 'c2', 1, 1, 'Ours', 'space_members', 0, 0);
INSERT INTO collection_topics (collection_id, topic_id, position, by_hand)
  VALUES (1, 1, 0, 1), (1, 2, 1, 1), (1, 4, 2, 1), (2, 4, 0, 1), (2, 1, 1, 0);
INSERT INTO tracking (user_id, topic_id, status, updated_at)
  VALUES (1, 1, 'planned', 0), (1, 3, 'finished', 0), (2, 1, 'planned', 0);
)sql";

// The schema is made before the first row goes in, so even the rows of kLibrary are followed by
// the triggers and not by a fill. Comparing after each step ties a difference to the change that
// caused it.
TEST(DerivedSchema, TheTriggersKeepWhatAFillFromTheRowsWouldGive) {
  auto opened = Database::open(":memory:");
  ASSERT_TRUE(opened);
  Database& db = **opened;
  ASSERT_TRUE(createSchema(db));
  ASSERT_TRUE(db.script(kLibrary));
  expectKeptAsWorkedOut(db, "the first rows");
  // The steps share one database, and later ones need what earlier ones leave. For user 1 and
  // topic 2, rating 7 takes over from 4, the earlier-dated 8 changes nothing, moving 7 to 2019
  // hands it back to 4, withdrawing 4 leaves 8 of 2020, and withdrawing 7 and 8 leaves no row
  // until 4 returns. The erasing steps remove the rows that name a topic before the topic itself.
  struct Step {
    const char* what;
    const char* sql;
  } steps[] = {
      {"a later rating",
       "INSERT INTO ratings (id, pid, topic_id, user_id, score, experienced_at, created_at, "
       "updated_at) VALUES (7, 'r7', 2, 1, 3, '2026-01-01', 300, 300)"},
      {"an earlier rating",
       "INSERT INTO ratings (id, pid, topic_id, user_id, score, experienced_at, created_at, "
       "updated_at) VALUES (8, 'r8', 2, 1, 2, '2020-01-01', 400, 400)"},
      {"a score changed", "UPDATE ratings SET score = 6.5 WHERE id = 7"},
      {"a day changed", "UPDATE ratings SET experienced_at = '2019-01-01' WHERE id = 7"},
      {"a rating withdrawn", "UPDATE ratings SET deleted_at = 500 WHERE id = 4"},
      {"the last rating withdrawn", "UPDATE ratings SET deleted_at = 500 WHERE id IN (7, 8)"},
      {"a rating back", "UPDATE ratings SET deleted_at = NULL WHERE id = 4"},
      {"ratings moved to another topic", "UPDATE ratings SET topic_id = 2 WHERE topic_id = 1"},
      {"a rating erased", "DELETE FROM ratings WHERE id = 2"},
      {"a topic moved", "UPDATE topics SET category_id = 2 WHERE id = 2"},
      {"a topic in the trash", "UPDATE topics SET deleted_at = 600 WHERE id = 2"},
      {"a topic in the trash moved", "UPDATE topics SET category_id = 1 WHERE id = 2"},
      {"a topic back", "UPDATE topics SET deleted_at = NULL WHERE id = 2"},
      {"a category in the trash", "UPDATE categories SET deleted_at = 700 WHERE id = 1"},
      {"a category back", "UPDATE categories SET deleted_at = NULL WHERE id = 1"},
      {"a category to a space", "UPDATE categories SET space_id = 1 WHERE id = 2"},
      {"a topic added",
       "INSERT INTO topics (id, pid, category_id, owner_id, name, visibility, created_at, "
       "updated_at) VALUES (5, 't5', 1, 1, 'Five', 'private', 0, 0)"},
      {"a topic added in the trash",
       "INSERT INTO topics (id, pid, category_id, owner_id, name, visibility, "
       "created_at, updated_at, deleted_at) VALUES (6, 't6', 1, 1, 'Six', "
       "'private', 0, 0, 5)"},
      {"places added",
       "INSERT INTO collection_topics (collection_id, topic_id, position, by_hand) VALUES "
       "(1, 5, 3, 1), (1, 6, 4, 1), (2, 3, 2, 0)"},
      {"a place put in by hand", "UPDATE collection_topics SET by_hand = 1 WHERE collection_id = 2"},
      {"a place moved to another topic",
       "UPDATE OR IGNORE collection_topics SET topic_id = 3 WHERE topic_id = 5"},
      {"a place replaced",
       "INSERT OR REPLACE INTO collection_topics (collection_id, topic_id, position) "
       "VALUES (1, 1, 9)"},
      {"a place removed", "DELETE FROM collection_topics WHERE collection_id = 1 AND topic_id = 2"},
      {"tracking added",
       "INSERT INTO tracking (user_id, topic_id, status, updated_at) VALUES (1, 5, "
       "'planned', 1), (1, 6, 'planned', 1)"},
      {"tracking moved to another topic", "UPDATE OR IGNORE tracking SET topic_id = 4 WHERE topic_id = 5"},
      {"a topic erased",
       "DELETE FROM collection_topics WHERE topic_id = 6; DELETE FROM tracking WHERE "
       "topic_id = 6; DELETE FROM topics WHERE id = 6"},
      {"a live topic erased",
       "DELETE FROM ratings WHERE topic_id = 3; DELETE FROM collection_topics WHERE "
       "topic_id = 3; DELETE FROM tracking WHERE topic_id = 3; DELETE FROM topics "
       "WHERE id = 3"},
  };
  for (const auto& step : steps) {
    // A failed step ends the test, since the ones after it would start from the wrong rows.
    ASSERT_TRUE(db.script(step.sql)) << step.what;
    expectKeptAsWorkedOut(db, step.what);
  }
}

TEST(DerivedSchema, ABulkLoadWithoutTheTriggersIsFilledAfterwards) {
  auto opened = Database::open(":memory:");
  ASSERT_TRUE(opened);
  Database& db = **opened;
  ASSERT_TRUE(createSchema(db));
  // Load, fill and remade triggers share one transaction, so the rows are not committed without
  // their derived values.
  ASSERT_TRUE(db.begin());
  ASSERT_TRUE(suspendDerivedTriggers(db));
  ASSERT_TRUE(db.script(kLibrary));
  // With the triggers on, the ratings just loaded would already have left rows here.
  EXPECT_EQ(rowsOf(db, "SELECT COUNT(*) AS a FROM latest_ratings"), "0||||||\n");
  ASSERT_TRUE(resumeDerivedTriggers(db));
  ASSERT_TRUE(db.commit());
  expectKeptAsWorkedOut(db, "the fill");
  // The fill alone satisfies the comparison above; this change shows that the triggers are back as
  // well.
  ASSERT_TRUE(db.script("UPDATE topics SET deleted_at = 1 WHERE id = 1"));
  expectKeptAsWorkedOut(db, "a change after the fill");
}

TEST(DerivedSchema, AFileFromBeforeGetsItFilledWhenItOpens) {
  auto path = std::filesystem::temp_directory_path() /
              ("plovrin-sandbox-derived-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".db");
  // A file left by a run that broke off would already hold these ids, and the inserts of kLibrary
  // would fail.
  std::filesystem::remove(path);
  {
    auto db = Database::open(path.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(createSchema(**db));
    ASSERT_TRUE((*db)->script(kLibrary));
    // As a sandbox from before left it: none of what the triggers keep (suspending them takes
    // their indexes too).
    ASSERT_TRUE(suspendDerivedTriggers(**db));
    // SQLite refuses to drop a column that an index or a trigger still uses, so this has to follow
    // the suspension. The base rows stay, and the next opening fills everything from them.
    ASSERT_TRUE(
        (*db)->script("DROP TABLE latest_ratings; DROP TABLE category_sizes; DROP TABLE collection_sizes; "
                      "ALTER TABLE collection_topics DROP COLUMN topic_library; ALTER TABLE tracking DROP "
                      "COLUMN topic_category;"));
  }
  for (int opening = 0; opening < 2; ++opening) {  // and a second start finds it all there
    auto db = Database::open(path.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(createSchema(**db)) << opening;
    expectKeptAsWorkedOut(**db, "opening");
    // Four pairs come from the six ratings: user 1 with topics 1, 2 and 3, and user 2 with topic
    // 1. The fixed number also catches the kept and worked queries both being empty, which the
    // comparison would let pass.
    EXPECT_EQ(rowsOf(**db, "SELECT COUNT(*) AS a FROM latest_ratings"), "4||||||\n");  // users and topics
  }
  std::filesystem::remove(path);
  // SQLite can keep these two beside a database in WAL mode; removing a file that is not there is
  // no error.
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
}

}  // namespace
}  // namespace plovrin::sandbox
