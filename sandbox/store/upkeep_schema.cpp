/*
 * Keeps the upkeep tables as one SQL script and runs it on the database handed in. Each statement
 * creates a table only if it is missing, so a second run leaves present tables and their rows
 * alone. For the same reason a column added to this text does not reach a table that already
 * exists; that takes an ALTER TABLE. The tables point at users and topics, which are not created
 * here.
 */
#include "sandbox/store/upkeep_schema.h"

#include <string>

namespace plovrin::sandbox {

namespace {

// The keys carry rules that the code writing the rows must keep. (import_id, position) refuses a
// second row at the same place of one import. steam_links is keyed by user alone, so a user has at
// most one linked account, while steam_imports also has steam_id in its key: app 10 brought in
// from two accounts by one user makes two rows. The counters of an import start at 0, so an insert
// may leave them out.
constexpr const char* kUpkeepSchema = R"sql(
-- status: uploaded (waiting for a start), queued, running or done. The rows are read once, at
-- the upload, so that an import never depends on the file again. destinations: the JSON object
-- of kind to category row id that a start fixed. rows_per_second: the pace of the background
-- run, set at the start.
CREATE TABLE IF NOT EXISTS imports (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  source TEXT NOT NULL,
  file_name TEXT,
  header TEXT NOT NULL,
  status TEXT NOT NULL,
  total INTEGER NOT NULL,
  destinations TEXT,
  reviews INTEGER NOT NULL DEFAULT 0,
  email INTEGER NOT NULL DEFAULT 0,
  rows_per_second INTEGER NOT NULL DEFAULT 1,
  processed INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL DEFAULT 0,
  updated INTEGER NOT NULL DEFAULT 0,
  skipped INTEGER NOT NULL DEFAULT 0,
  failed INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  started_at INTEGER,
  finished_at INTEGER
);
-- One row of an export as read: score is the rating as a share of the source's scale (0 to 1);
-- problem says why the row cannot be taken in; fields is the row as it was in the file (a JSON
-- list), for the report. outcome is set when the run reaches the row.
CREATE TABLE IF NOT EXISTS import_rows (
  import_id INTEGER NOT NULL REFERENCES imports(id),
  position INTEGER NOT NULL,
  kind TEXT,
  title TEXT NOT NULL,
  year INTEGER,
  creator TEXT,
  score REAL,
  day TEXT,
  status TEXT,
  review TEXT,
  problem TEXT,
  fields TEXT NOT NULL,
  outcome TEXT,
  reason TEXT,
  PRIMARY KEY (import_id, position)
);
-- The year of each topic an import made, so that a remake of the same name is another topic.
CREATE TABLE IF NOT EXISTS imported_topics (
  topic_id INTEGER PRIMARY KEY REFERENCES topics(id),
  year INTEGER
);
CREATE TABLE IF NOT EXISTS steam_links (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  steam_id TEXT NOT NULL,
  profile_url TEXT NOT NULL,
  linked_at INTEGER NOT NULL,
  synced_at INTEGER
);
-- The games brought in from Steam, by account: they stay marked after an unlink, so that
-- linking the account again does not offer them twice.
CREATE TABLE IF NOT EXISTS steam_imports (
  user_id INTEGER NOT NULL REFERENCES users(id),
  steam_id TEXT NOT NULL,
  app_id INTEGER NOT NULL,
  topic_id INTEGER NOT NULL REFERENCES topics(id),
  PRIMARY KEY (user_id, steam_id, app_id)
);
CREATE TABLE IF NOT EXISTS starter_states (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  completed_at INTEGER,
  dismissed_at INTEGER
);
-- Feedback and reports in one list, as the one who sent them reads them: kind feedback (type
-- idea, problem or other) or report (target_type and target_id name what was reported).
CREATE TABLE IF NOT EXISTS feedback (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  type TEXT NOT NULL,
  status TEXT NOT NULL,
  reason TEXT,
  message TEXT,
  target_type TEXT,
  target_id TEXT,
  context TEXT,
  screenshot_type TEXT,
  screenshot BLOB,
  reply TEXT,
  replied_at INTEGER,
  created_at INTEGER NOT NULL
);
)sql";

}  // namespace

// The script's Status goes back unchanged, so the caller has to check it before it uses any of
// these tables.
Status createUpkeepSchema(Database& db) { return db.script(kUpkeepSchema); }

}  // namespace plovrin::sandbox
