/*
 * Builds the SQL that keeps latest ratings, topic counts and a few copied columns in step with the
 * tables they come from. Once made, the triggers do this inside each write; derivedStateFill
 * computes the same state from nothing, for a file without it or after a bulk load. Each rule
 * therefore stands twice, in a trigger and in the fill, and both must change together. Some
 * triggers feed others: putting a topic in the trash rewrites topic_library in collection_topics,
 * and that update changes collection_sizes.
 */
#include "sandbox/store/derived_schema.h"

#include <fmt/format.h>

#include <string>

namespace plovrin::sandbox {

namespace {

// The day of a rating, as kNewestRatingsFirst orders ratings by it.
constexpr const char* kRatingDay = "COALESCE(r.experienced_at, date(r.created_at, 'unixepoch'))";

// Makes the latest rating of the user {0} of the topic {1} (column names of a trigger's row) the
// one latest_ratings holds, or none when they have no rating of it left.
std::string refreshLatestRating(const std::string& user, const std::string& topic) {
  // The old row goes first because there may be no rating left to replace it; the INSERT then adds
  // one row or none. Two ratings of the same day are settled by the higher id: of 4 and 9, rating
  // 9 is held. shown_score removes rounding noise, so 6.9999999999 becomes 7 while 7.5 stays, and
  // a null score stays null. The alias r is fixed, since kRatingDay names it.
  return fmt::format(
      "DELETE FROM latest_ratings WHERE user_id = {0} AND topic_id = {1};\n"
      "INSERT INTO latest_ratings (user_id, topic_id, category_id, rating_id, score, shown_score, rated_on) "
      "SELECT r.user_id, r.topic_id, tp.category_id, r.id, r.score, "
      "CASE WHEN abs(r.score - round(r.score)) < 1e-9 THEN round(r.score) ELSE r.score END, {2} "
      "FROM ratings r JOIN topics tp ON tp.id = r.topic_id "
      "WHERE r.topic_id = {1} AND r.user_id = {0} AND r.deleted_at IS NULL "
      "ORDER BY {2} DESC, r.id DESC LIMIT 1;\n",
      user, topic, kRatingDay);
}

// The library the topic {0} is alive in: its category's owner, or minus its space; null while the
// topic or its category is in the trash.
std::string topicLibrary(const std::string& topic) {
  // Negating the space keeps the two kinds of id apart in one column: owner 7 gives 7, space 7
  // gives -7. The outer CASE has no ELSE, which is what gives null for the trash. The argument
  // must be qualified by a table or row outside this subquery, such as new.topic_id.
  return fmt::format(
      "(SELECT CASE WHEN tp.deleted_at IS NULL AND k.deleted_at IS NULL THEN "
      "CASE WHEN k.space_id IS NULL THEN k.owner_id ELSE -k.space_id END END "
      "FROM topics tp JOIN categories k ON k.id = tp.category_id WHERE tp.id = {})",
      topic);
}

// The tables that hold what the triggers keep.
constexpr const char* kDerivedTables = R"sql(
CREATE TABLE IF NOT EXISTS latest_ratings (
  user_id INTEGER NOT NULL,
  topic_id INTEGER NOT NULL,
  category_id INTEGER NOT NULL,
  rating_id INTEGER NOT NULL,
  score REAL,
  shown_score REAL,
  rated_on TEXT,
  PRIMARY KEY (user_id, topic_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS category_sizes (
  category_id INTEGER PRIMARY KEY,
  topics INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS collection_sizes (
  collection_id INTEGER NOT NULL,
  topic_library INTEGER NOT NULL,
  topics INTEGER NOT NULL,
  PRIMARY KEY (collection_id, topic_library)
) WITHOUT ROWID;
)sql";

// Their indexes, and those of the columns that triggers keep; made after a bulk fill, which then
// costs a sort for each rather than a search of each index for each row.
constexpr const char* kDerivedIndexes[][2] = {
    {"latest_ratings_by_topic", "latest_ratings(topic_id)"},
    {"latest_ratings_by_score", "latest_ratings(user_id, category_id, shown_score, topic_id)"},
    {"latest_ratings_by_day", "latest_ratings(user_id, category_id, rated_on, topic_id)"},
    {"latest_ratings_by_user_score", "latest_ratings(user_id, score, category_id, topic_id)"},
    {"latest_ratings_by_user_score_down", "latest_ratings(user_id, score DESC, category_id, topic_id)"},
    {"collection_topics_by_topic", "collection_topics(topic_id)"},
    {"tracking_by_status", "tracking(user_id, status, updated_at, topic_category, topic_id)"},
    {"tracking_by_category", "tracking(user_id, status, topic_category, topic_id)"},
};

// The indexes and the triggers.
std::string derivedSchemaScript() {
  // IF NOT EXISTS leaves a trigger or index that a file already has as it is, so a changed text
  // takes effect there only after the old one is dropped, as suspendDerivedTriggers does. A new
  // trigger also needs its name in kDerivedTriggers, and whichever is made last here must be last
  // there.
  std::string script;
  for (const auto& index : kDerivedIndexes) {
    script += fmt::format("CREATE INDEX IF NOT EXISTS {} ON {};\n", index[0], index[1]);
  }
  script += "CREATE TRIGGER IF NOT EXISTS latest_ratings_added AFTER INSERT ON ratings BEGIN\n" +
            refreshLatestRating("new.user_id", "new.topic_id") + "END;\n";
  // An update may move a rating to another topic or user, so the pair it left and the pair it
  // joined are both worked out anew. When they are the same pair, the second run repeats the first
  // with the same result. Setting deleted_at comes through here too, and brings back the next
  // newest rating.
  script +=
      "CREATE TRIGGER IF NOT EXISTS latest_ratings_changed AFTER UPDATE OF topic_id, user_id, score, "
      "experienced_at, created_at, deleted_at ON ratings BEGIN\n" +
      refreshLatestRating("old.user_id", "old.topic_id") +
      refreshLatestRating("new.user_id", "new.topic_id") + "END;\n";
  // The row is already gone when this runs, so the search finds the newest of those left.
  script += "CREATE TRIGGER IF NOT EXISTS latest_ratings_gone AFTER DELETE ON ratings BEGIN\n" +
            refreshLatestRating("old.user_id", "old.topic_id") + "END;\n";
  // latest_ratings holds a copy of the category for its indexes, so a moved topic changes the rows
  // of every user who rated it. Score and day are not affected.
  script +=
      "CREATE TRIGGER IF NOT EXISTS latest_ratings_moved AFTER UPDATE OF category_id ON topics "
      "WHEN new.category_id IS NOT old.category_id BEGIN\n"
      "UPDATE latest_ratings SET category_id = new.category_id WHERE topic_id = new.id;\nEND;\n";
  // The library is looked up after the row is in, whatever the INSERT gave for it. Both triggers
  // write only topic_library, so they do not set off collection_topics_replaced, which watches
  // topic_id. For a place put in by hand with a null library, collection_sizes_added counts
  // nothing, and this update, from null to the library found, makes collection_sizes_changed count
  // it once.
  script += fmt::format(
      "CREATE TRIGGER IF NOT EXISTS collection_topics_placed AFTER INSERT ON collection_topics BEGIN\n"
      "UPDATE collection_topics SET topic_library = {0} WHERE collection_id = new.collection_id AND "
      "topic_id = new.topic_id;\nEND;\n"
      "CREATE TRIGGER IF NOT EXISTS collection_topics_replaced AFTER UPDATE OF topic_id ON collection_topics "
      "BEGIN\n"
      "UPDATE collection_topics SET topic_library = {0} WHERE collection_id = new.collection_id AND "
      "topic_id = new.topic_id;\nEND;\n",
      topicLibrary("new.topic_id"));
  // Reaches each collection that holds the topic. In the trash the library becomes null and the
  // place leaves the counts; restoring the topic brings both back.
  script += fmt::format(
      "CREATE TRIGGER IF NOT EXISTS collection_topics_topic_changed AFTER UPDATE OF category_id, deleted_at "
      "ON topics BEGIN\n"
      "UPDATE collection_topics SET topic_library = {} WHERE topic_id = new.id;\nEND;\n",
      topicLibrary("new.id"));
  // The lookup runs for each place by its own topic and not once for the category, so a topic that
  // is itself in the trash stays null when its category is restored.
  script += fmt::format(
      "CREATE TRIGGER IF NOT EXISTS collection_topics_category_changed AFTER UPDATE OF owner_id, space_id, "
      "deleted_at ON categories BEGIN\n"
      "UPDATE collection_topics SET topic_library = {} WHERE topic_id IN "
      "(SELECT id FROM topics WHERE category_id = new.id);\nEND;\n",
      topicLibrary("collection_topics.topic_id"));
  // How many topics each category holds that are not in the trash.
  script +=
      "CREATE TRIGGER IF NOT EXISTS category_sizes_added AFTER INSERT ON topics WHEN new.deleted_at IS NULL "
      "BEGIN\n"
      "INSERT INTO category_sizes VALUES (new.category_id, 1) "
      "ON CONFLICT (category_id) DO UPDATE SET topics = topics + 1;\nEND;\n"
      "CREATE TRIGGER IF NOT EXISTS category_sizes_gone AFTER DELETE ON topics WHEN old.deleted_at IS NULL "
      "BEGIN\n"
      "UPDATE category_sizes SET topics = topics - 1 WHERE category_id = old.category_id;\nEND;\n"
      "CREATE TRIGGER IF NOT EXISTS category_sizes_changed AFTER UPDATE OF category_id, deleted_at ON topics "
      "BEGIN\n"
      "UPDATE category_sizes SET topics = topics - 1 WHERE category_id = old.category_id AND "
      "old.deleted_at IS NULL;\n"
      "INSERT INTO category_sizes SELECT new.category_id, 1 WHERE new.deleted_at IS NULL "
      "ON CONFLICT (category_id) DO UPDATE SET topics = topics + 1;\nEND;\n";
  // How many places put in by hand each collection has, by the library their topics are alive in.
  auto add = [&](const char* row) {
    // The SELECT gives no row when the place was not put in by hand or has no library, and then
    // nothing is inserted. Otherwise the first place makes a row with 1 and later ones raise it.
    return fmt::format(
        "INSERT INTO collection_sizes SELECT {0}.collection_id, {0}.topic_library, 1 WHERE {0}.by_hand = 1 "
        "AND "
        "{0}.topic_library IS NOT NULL ON CONFLICT (collection_id, topic_library) DO UPDATE SET topics = "
        "topics + 1;\n",
        row);
  };
  auto take = [&](const char* row) {
    // A null topic_library equals nothing, so a place that add() skipped is not taken off either.
    // A count that falls to 0 keeps its row, while derivedStateFill makes no row for it: readers
    // must treat 0 and a missing row alike.
    return fmt::format(
        "UPDATE collection_sizes SET topics = topics - 1 WHERE collection_id = {0}.collection_id AND "
        "topic_library = {0}.topic_library AND {0}.by_hand = 1;\n",
        row);
  };
  script += "CREATE TRIGGER IF NOT EXISTS collection_sizes_added AFTER INSERT ON collection_topics BEGIN\n" +
            add("new") + "END;\n";
  script += "CREATE TRIGGER IF NOT EXISTS collection_sizes_gone AFTER DELETE ON collection_topics BEGIN\n" +
            take("old") + "END;\n";
  // Taking the old state off and adding the new covers each kind of change. A place that moves
  // from library 7 to -3 lowers one row and raises the other; by_hand going from 1 to 0 only
  // lowers; a change that alters none of the three cancels out.
  script +=
      "CREATE TRIGGER IF NOT EXISTS collection_sizes_changed AFTER UPDATE OF collection_id, by_hand, "
      "topic_library ON collection_topics BEGIN\n" +
      take("old") + add("new") + "END;\n";
  // The category of a tracked topic that is not in the trash, so that a tracking queue is counted
  // and ordered in tracking's own indexes.
  script += fmt::format(
      "CREATE TRIGGER IF NOT EXISTS tracking_added AFTER INSERT ON tracking BEGIN\n"
      "UPDATE tracking SET topic_category = {0} WHERE user_id = new.user_id AND topic_id = "
      "new.topic_id;\nEND;\n"
      "CREATE TRIGGER IF NOT EXISTS tracking_replaced AFTER UPDATE OF topic_id ON tracking BEGIN\n"
      "UPDATE tracking SET topic_category = {0} WHERE user_id = new.user_id AND topic_id = "
      "new.topic_id;\nEND;\n"
      "CREATE TRIGGER IF NOT EXISTS tracking_topic_changed AFTER UPDATE OF category_id, deleted_at ON topics "
      "BEGIN\n"
      "UPDATE tracking SET topic_category = CASE WHEN new.deleted_at IS NULL THEN new.category_id END "
      "WHERE topic_id = new.id;\nEND;\n",
      "(SELECT tp.category_id FROM topics tp WHERE tp.id = new.topic_id AND tp.deleted_at IS NULL)");
  return script;
}

// The triggers that derivedSchemaScript() makes, the last one last.
constexpr const char* kDerivedTriggers[] = {"latest_ratings_added",
                                            "latest_ratings_changed",
                                            "latest_ratings_gone",
                                            "latest_ratings_moved",
                                            "collection_topics_placed",
                                            "collection_topics_replaced",
                                            "collection_topics_topic_changed",
                                            "collection_topics_category_changed",
                                            "category_sizes_added",
                                            "category_sizes_gone",
                                            "category_sizes_changed",
                                            "collection_sizes_added",
                                            "collection_sizes_gone",
                                            "collection_sizes_changed",
                                            "tracking_added",
                                            "tracking_replaced",
                                            "tracking_topic_changed"};

// Fills the table and the column from the rows there are, for a file that had neither.
std::string derivedStateFill() {
  // Does in one pass what the triggers do row by row. The rating numbered 1 in its group is the
  // newest, by the same order as in refreshLatestRating. topic_library is set before
  // collection_sizes counts by it. IS NOT also compares nulls, so only rows whose value differs
  // are written. The three tables are emptied first, so the fill can be run again over old
  // contents.
  return fmt::format(
      "DELETE FROM latest_ratings;\n"
      "INSERT INTO latest_ratings (user_id, topic_id, category_id, rating_id, score, shown_score, rated_on) "
      "SELECT r.user_id, r.topic_id, tp.category_id, r.id, r.score, "
      "CASE WHEN abs(r.score - round(r.score)) < 1e-9 THEN round(r.score) ELSE r.score END, r.day "
      "FROM (SELECT r.*, {0} AS day, ROW_NUMBER() OVER (PARTITION BY r.user_id, r.topic_id "
      "ORDER BY {0} DESC, r.id DESC) AS newest FROM ratings r WHERE r.deleted_at IS NULL) r "
      "JOIN topics tp ON tp.id = r.topic_id WHERE r.newest = 1;\n"
      "UPDATE collection_topics SET topic_library = {1} WHERE topic_library IS NOT {1};\n"
      "DELETE FROM category_sizes;\n"
      "INSERT INTO category_sizes SELECT category_id, COUNT(*) FROM topics WHERE deleted_at IS NULL "
      "GROUP BY category_id;\n"
      "DELETE FROM collection_sizes;\n"
      "INSERT INTO collection_sizes SELECT collection_id, topic_library, COUNT(*) FROM collection_topics "
      "WHERE by_hand = 1 AND topic_library IS NOT NULL GROUP BY collection_id, topic_library;\n"
      "UPDATE tracking SET topic_category = {2} WHERE topic_category IS NOT {2};\n",
      kRatingDay, topicLibrary("collection_topics.topic_id"),
      "(SELECT tp.category_id FROM topics tp WHERE tp.id = tracking.topic_id AND tp.deleted_at IS NULL)");
}

}  // namespace

// The C++ side of topicLibrary and bound to the same rule: owner 12 without a space gives 12,
// space 5 gives -5 whoever the owner is. It knows nothing of the trash, so the caller must see to
// that.
int64_t topicLibraryOf(int64_t ownerID, std::optional<int64_t> spaceID) {
  return spaceID ? -*spaceID : ownerID;
}

// For a bulk load. Until resumeDerivedTriggers runs, the derived tables and columns miss every
// write, so nothing should rely on them in between. The tables themselves stay, and resuming needs
// them, as it does not create them.
Status suspendDerivedTriggers(Database& db) {
  std::string script;
  // A trigger missing from the list would go on firing for each row of the load. IF EXISTS lets
  // this run twice without an error.
  for (const char* trigger : kDerivedTriggers) script += fmt::format("DROP TRIGGER IF EXISTS {};\n", trigger);
  for (const auto& index : kDerivedIndexes) script += fmt::format("DROP INDEX IF EXISTS {};\n", index[0]);
  return db.script(script);
}

// The fill comes first so that its own writes fire no triggers and each index is built once over
// finished tables.
Status resumeDerivedTriggers(Database& db) { return db.script(derivedStateFill() + derivedSchemaScript()); }

Status createDerivedSchema(Database& db) {
  // The last trigger the script makes: a file that has it has everything, filled.
  PLOVRIN_TRY(auto made, db.one("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                                {std::end(kDerivedTriggers)[-1]}));
  if (made) return ok();
  // A savepoint works whether or not the caller has a transaction open, where BEGIN would fail
  // inside one. It makes the check above enough: the last trigger cannot be there without the
  // tables and the fill.
  PLOVRIN_CHECK(db.script("SAVEPOINT derived_schema"));
  // kDerivedTables makes only whole tables; the columns topic_library and topic_category must
  // already be in collection_topics and tracking.
  Status filled = db.script(kDerivedTables + derivedStateFill() + derivedSchemaScript());
  // ROLLBACK TO undoes the work but leaves the savepoint open, so it has to be released as well.
  if (!filled) {
    (void)db.script("ROLLBACK TO derived_schema");
    (void)db.script("RELEASE derived_schema");
    // The error of the script itself, whatever came of the rollback.
    return filled;
  }
  // With no transaction around it, this release is the commit, so its status is the caller's
  // answer.
  return db.script("RELEASE derived_schema");
}

}  // namespace plovrin::sandbox
