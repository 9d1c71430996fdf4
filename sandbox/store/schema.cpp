/*
 * Holds the main tables as SQL text and brings a database, new or old, up to that form.
 * createSchema is the way in: it creates missing tables, then adds columns that older tables lack,
 * then makes the indexes that lists read by, and leaves the derived schema for last. The
 * statements here use IF NOT EXISTS or look for a column before adding it, so they can run on each
 * opening. dropListIndexes and createListIndexes go around a bulk load and work from the same
 * index script as createSchema, so the three agree on which indexes there are.
 */
#include "sandbox/store/schema.h"

#include <string>

#include "sandbox/store/derived_schema.h"
#include "sandbox/store/space_schema.h"
#include "sandbox/store/upkeep_schema.h"
#include "sandbox/store/work_link_schema.h"

namespace plovrin::sandbox {

namespace {

// IF NOT EXISTS goes by the table's name alone, so an edit to a column here reaches new databases
// but not existing files. The primary keys carry rules that readers lean on: one cover per topic
// and one tracking row per user and topic, which is why coverURL and trackingJSON ask for a single
// row. COLLATE NOCASE makes "Robin" and "robin" the same username. reactions.subject_id has no
// REFERENCES because subject_kind decides which table it points into, so SQLite cannot check it.
// The two indexes made in this script are not touched by dropListIndexes.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS device_codes (
  id INTEGER PRIMARY KEY,
  device_code TEXT NOT NULL UNIQUE,
  user_code TEXT NOT NULL UNIQUE,
  client_id TEXT NOT NULL,
  scope TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  interval INTEGER NOT NULL,
  last_poll_at INTEGER,
  state TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  client_id TEXT NOT NULL,
  access_token TEXT NOT NULL UNIQUE,
  access_expires_at INTEGER NOT NULL,
  refresh_token TEXT NOT NULL UNIQUE,
  refresh_expires_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS spaces (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  description TEXT,
  visibility TEXT NOT NULL,
  created_by INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE IF NOT EXISTS space_members (
  space_id INTEGER NOT NULL REFERENCES spaces(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  role TEXT NOT NULL,
  joined_at INTEGER NOT NULL,
  PRIMARY KEY (space_id, user_id)
);
CREATE TABLE IF NOT EXISTS categories (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  owner_id INTEGER NOT NULL REFERENCES users(id),
  space_id INTEGER REFERENCES spaces(id),
  name TEXT NOT NULL,
  description TEXT,
  icon TEXT NOT NULL,
  color TEXT,
  kind TEXT,
  scale_min INTEGER NOT NULL,
  scale_max INTEGER NOT NULL,
  visibility TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE IF NOT EXISTS dimensions (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  category_id INTEGER NOT NULL REFERENCES categories(id),
  name TEXT NOT NULL,
  description TEXT,
  weight INTEGER NOT NULL,
  position INTEGER NOT NULL,
  removed_at INTEGER
);
CREATE TABLE IF NOT EXISTS topics (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  category_id INTEGER NOT NULL REFERENCES categories(id),
  owner_id INTEGER NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  description TEXT,
  visibility TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE IF NOT EXISTS covers (
  topic_id INTEGER PRIMARY KEY REFERENCES topics(id),
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ratings (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  score REAL NOT NULL,
  experienced_at TEXT,
  notes TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE IF NOT EXISTS rating_scores (
  rating_id INTEGER NOT NULL REFERENCES ratings(id),
  dimension_id INTEGER NOT NULL REFERENCES dimensions(id),
  score REAL NOT NULL,
  PRIMARY KEY (rating_id, dimension_id)
);
-- topic_category: kept by triggers (derived_schema.cpp), the category of the topic while it is
-- not in the trash.
CREATE TABLE IF NOT EXISTS tracking (
  user_id INTEGER NOT NULL REFERENCES users(id),
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  status TEXT,
  progress_current REAL,
  progress_total REAL,
  progress_unit TEXT,
  started_at TEXT,
  finished_at TEXT,
  updated_at INTEGER NOT NULL,
  topic_category INTEGER,
  PRIMARY KEY (user_id, topic_id)
);
CREATE TABLE IF NOT EXISTS notes (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  parent_id INTEGER REFERENCES notes(id),
  kind TEXT NOT NULL,
  body TEXT,
  spoiler INTEGER NOT NULL DEFAULT 0,
  visibility TEXT NOT NULL,
  event TEXT,
  rating_id INTEGER REFERENCES ratings(id),
  created_at INTEGER NOT NULL,
  edited_at INTEGER,
  deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS notes_by_topic ON notes(topic_id, parent_id, id);
CREATE TABLE IF NOT EXISTS collections (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  owner_id INTEGER NOT NULL REFERENCES users(id),
  space_id INTEGER REFERENCES spaces(id),
  name TEXT NOT NULL,
  description TEXT,
  visibility TEXT NOT NULL,
  is_smart INTEGER NOT NULL DEFAULT 0,
  rules TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  color TEXT,
  sort_mode TEXT NOT NULL DEFAULT 'manual',
  layout TEXT NOT NULL DEFAULT 'list'
);
-- A row holds a topic's place in a collection. by_hand 1: put in by hand, so it is in the
-- collection whatever the rules say; 0: a smart collection's rule-filled topic that was given a
-- place (an order or a tier) and is in the collection only while the rules bring it in.
-- topic_library: kept by triggers (derived_schema.cpp), the library the topic is alive in.
CREATE TABLE IF NOT EXISTS collection_topics (
  collection_id INTEGER NOT NULL REFERENCES collections(id),
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  position INTEGER NOT NULL,
  by_hand INTEGER NOT NULL DEFAULT 1,
  tier_key TEXT,
  tier_position INTEGER NOT NULL DEFAULT 0,
  topic_library INTEGER,
  PRIMARY KEY (collection_id, topic_id)
);
-- A collection's tiers, top first (position 0).
CREATE TABLE IF NOT EXISTS collection_tiers (
  collection_id INTEGER NOT NULL REFERENCES collections(id),
  key TEXT NOT NULL,
  label TEXT NOT NULL,
  color TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (collection_id, key)
);
-- Topics taken out of a smart collection: its rules no longer bring them in.
CREATE TABLE IF NOT EXISTS collection_exclusions (
  collection_id INTEGER NOT NULL REFERENCES collections(id),
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  PRIMARY KEY (collection_id, topic_id)
);
CREATE TABLE IF NOT EXISTS trash (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  target_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
-- Friend requests waiting for an answer; answering one removes it.
CREATE TABLE IF NOT EXISTS friend_requests (
  from_id INTEGER NOT NULL REFERENCES users(id),
  to_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (from_id, to_id)
);
-- A friendship is stored once each way, so that "my friends" is one lookup.
CREATE TABLE IF NOT EXISTS friendships (
  user_id INTEGER NOT NULL REFERENCES users(id),
  friend_id INTEGER NOT NULL REFERENCES users(id),
  since INTEGER NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);
-- status: pending, accepted or dismissed; an accepted one names the topic it made.
CREATE TABLE IF NOT EXISTS recommendations (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  sender_id INTEGER NOT NULL REFERENCES users(id),
  recipient_id INTEGER NOT NULL REFERENCES users(id),
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  note TEXT,
  status TEXT NOT NULL,
  created_topic_id INTEGER REFERENCES topics(id),
  created_at INTEGER NOT NULL,
  answered_at INTEGER
);
-- One reaction per person on a rating or a note; subject_kind is ratings or notes.
CREATE TABLE IF NOT EXISTS reactions (
  subject_kind TEXT NOT NULL,
  subject_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  reaction TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (subject_kind, subject_id, user_id)
);
-- path: where the notification points, on the sandbox's own host ("/@robin").
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  message TEXT NOT NULL,
  path TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  read_at INTEGER
);
CREATE INDEX IF NOT EXISTS notifications_by_user ON notifications(user_id, id);
-- The years whose recap a user published on their profile.
CREATE TABLE IF NOT EXISTS shared_recaps (
  user_id INTEGER NOT NULL REFERENCES users(id),
  year INTEGER NOT NULL,
  shared_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, year)
);
)sql";

// One column for addMissingColumns to look for and, if need be, add. The three texts are pasted
// into SQL unescaped, so they have to be constants from the source and never input.
struct AddedColumn {
  const char* table;
  const char* column;
  // The type and constraints as they follow the name in ALTER TABLE. SQLite refuses to add a NOT
  // NULL column without a default that is not null, and it cannot add a PRIMARY KEY or UNIQUE
  // column this way. Where kSchema also declares the column, both definitions have to match, or
  // new and old databases would differ.
  const char* definition;
};

// Columns that came after the first sandbox databases were written. CREATE TABLE IF NOT EXISTS
// leaves an older table as it is, so a file from before gets them here; each has a default
// (or allows null) so that the rows already there read as they did.
constexpr AddedColumn kAddedColumns[] = {
    {"collections", "color", "TEXT"},
    {"collections", "sort_mode", "TEXT NOT NULL DEFAULT 'manual'"},
    {"collections", "layout", "TEXT NOT NULL DEFAULT 'list'"},
    {"collection_topics", "by_hand", "INTEGER NOT NULL DEFAULT 1"},
    {"collection_topics", "tier_key", "TEXT"},
    {"collection_topics", "tier_position", "INTEGER NOT NULL DEFAULT 0"},
    {"collection_topics", "topic_library", "INTEGER"},
    {"users", "bio", "TEXT"},
    {"tracking", "topic_category", "INTEGER"},
};

// SQLite has no ADD COLUMN IF NOT EXISTS, so each column is looked up before it is added. The
// tables have to exist already: for a missing one the lookup finds nothing and the ALTER TABLE
// then fails. New databases need this step as well, because users.bio is declared only in
// kAddedColumns and not in kSchema.
Status addMissingColumns(Database& db) {
  for (const auto& added : kAddedColumns) {
    PLOVRIN_TRY(auto found,
                db.one(std::string("SELECT 1 FROM pragma_table_info('") + added.table + "') WHERE name = ?",
                       {added.column}));
    if (found) continue;
    // For the first entry this reads "ALTER TABLE collections ADD COLUMN color TEXT". Rows already
    // in the table take the default, so topics placed in a collection before by_hand existed count
    // as put in by hand.
    PLOVRIN_CHECK(db.exec(std::string("ALTER TABLE ") + added.table + " ADD COLUMN " + added.column + " " +
                          added.definition));
  }
  return ok();
}

// The indexes that let the lists page in SQL: a page of a category's topics in the order they
// were added, each with the reader's latest rating (in kNewestRatingsFirst's order, so that
// finding it sorts nothing) and status; a user's trash and notifications newest first; the feed's
// entries by their place, newest first (the expression of social/feed.cpp). An older
// file gets them when it opens, after its added columns. (More come with derived_schema.h.)
constexpr const char* kListIndexes = R"sql(
CREATE INDEX IF NOT EXISTS topics_by_category ON topics(category_id, deleted_at, created_at);
CREATE INDEX IF NOT EXISTS ratings_newest_by_topic
  ON ratings(topic_id, user_id, COALESCE(experienced_at, date(created_at, 'unixepoch')) DESC, id DESC);
CREATE INDEX IF NOT EXISTS ratings_by_user ON ratings(user_id);
CREATE INDEX IF NOT EXISTS tracking_by_topic ON tracking(topic_id);
CREATE INDEX IF NOT EXISTS trash_by_user ON trash(user_id, created_at);
CREATE INDEX IF NOT EXISTS notifications_by_time ON notifications(user_id, created_at);
CREATE INDEX IF NOT EXISTS notes_by_place ON notes((created_at * 2147483648 + id));
)sql";

}  // namespace

// Takes the names out of kListIndexes instead of keeping a second list, so an index added to that
// script is dropped here without further work. That holds only while each statement there begins
// with exactly the text in `made`; a CREATE UNIQUE INDEX, for one, would not be found and would
// stay in place during the load.
Status dropListIndexes(Database& db) {
  std::string script;
  std::string indexes = kListIndexes;
  const std::string made = "CREATE INDEX IF NOT EXISTS ";
  // Each match is the start of one CREATE statement. The script opens with a line break, so the
  // first match is at 1; `made` is 27 characters long, which puts the name at 28. The blank after
  // it is at 46, giving the 18 characters of topics_by_category. Searching on from at + 1 passes
  // the match just handled.
  for (size_t at = indexes.find(made); at != std::string::npos; at = indexes.find(made, at + 1)) {
    size_t name = at + made.size();
    // The name ends at a blank or a line break. Both are needed: ratings_newest_by_topic is
    // followed by a line break, the others by a blank.
    script +=
        "DROP INDEX IF EXISTS " + indexes.substr(name, indexes.find_first_of(" \n", name) - name) + ";\n";
  }
  // The DROP statements were gathered first and run here as one script; IF EXISTS lets this pass
  // when an index is already gone.
  return db.script(script);
}

// IF NOT EXISTS compares names only: an index whose columns change under its old name stays as it
// was in existing files, so a changed index needs a new name. ratings_newest_by_topic and
// notes_by_place are built on expressions, and SQLite uses them only for queries that contain the
// same expression.
Status createListIndexes(Database& db) { return db.script(kListIndexes); }

// The order matters. Tables come first, since columns and indexes can only be added to tables that
// exist. The derived schema comes last, when tracking.topic_category and
// collection_topics.topic_library, which its triggers keep, are present in an older file too. A
// column that an index in kListIndexes uses must be in place before that script runs.
Status createSchema(Database& db) {
  PLOVRIN_CHECK(db.script(kSchema));
  PLOVRIN_CHECK(createSpaceSchema(db));
  PLOVRIN_CHECK(createUpkeepSchema(db));
  PLOVRIN_CHECK(createWorkLinkSchema(db));
  PLOVRIN_CHECK(addMissingColumns(db));
  // The same script as in createListIndexes, so an index missing from a file for whatever reason
  // is made again here.
  PLOVRIN_CHECK(db.script(kListIndexes));
  return createDerivedSchema(db);
}

}  // namespace plovrin::sandbox
