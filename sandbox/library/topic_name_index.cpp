/*
 * Keeps a temporary SQLite copy of the topics' names and descriptions for lookup by name, in
 * sorted order and by a part of the text. ensureTopicNameIndex fills it from main.topics on first
 * use; triggers then carry over each insert, update and delete made through the same connection.
 * topicTextQuery builds the phrase to match against topic_text, and its input must be folded
 * already because that table holds folded text.
 */
#include "sandbox/library/topic_name_index.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

namespace {

// A topic's name as topicOfEntry compares it, folded(trimmed(name)): trim() with the blanks that
// trimmed() takes off (space, \t, \n, \v, \f and \r), then the sandbox's folded().
std::string foldedTopicName(const char* name) {
  return fmt::format("folded(trim({}, char(32, 9, 10, 11, 12, 13)))", name);
}

// The name as trimmed() leaves it.
std::string trimmedName(const char* name) {
  return fmt::format("trim({}, char(32, 9, 10, 11, 12, 13))", name);
}

// The trigram tokenizer reads three characters at a time: a shorter text has no trigram to look up.
constexpr size_t kShortestIndexedText = 3;

// folded() and sort_key() are not built into SQLite, so the connection must have them before this
// script runs. topic_names.name is trimmed and folded, while search_name is folded only; the CASE
// reuses the latter when there is nothing to trim. topic_text shares the topic's id as its rowid.
// The update triggers are split by column, so that moving a topic to the trash does not rewrite
// its text index. The script passes through fmt, so a literal brace in the SQL would have to be
// doubled.
std::string topicNameIndexScript() {
  return fmt::format(R"(
CREATE TEMP TABLE topic_names (
  topic_id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  sort_name TEXT NOT NULL,
  search_name TEXT NOT NULL,
  live INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE VIRTUAL TABLE temp.topic_text USING fts5(name, description, tokenize = 'trigram');
-- Filled first and indexed after: sorting each index once costs less than a search of
-- each for every row.
CREATE TEMP TABLE topic_names_made AS SELECT id, category_id, name, folded(name) AS search_name,
  folded(description) AS description, deleted_at IS NULL AS live, created_at FROM main.topics;
INSERT INTO topic_names SELECT id, category_id,
  CASE WHEN {1} = name THEN search_name ELSE {2} END, sort_key(name), search_name, live, created_at
  FROM topic_names_made;
INSERT INTO topic_text (rowid, name, description) SELECT id, search_name, description FROM topic_names_made;
DROP TABLE topic_names_made;
CREATE INDEX temp.topic_names_by_name ON topic_names(category_id, name);
CREATE INDEX temp.topic_names_by_sort_name ON topic_names(category_id, sort_name, topic_id);
CREATE INDEX temp.topic_names_in_order ON topic_names(sort_name, category_id, topic_id);
CREATE INDEX temp.topic_names_in_order_down ON topic_names(sort_name DESC, category_id, topic_id);
CREATE INDEX temp.topic_names_by_search_name ON topic_names(search_name);
CREATE TEMP TRIGGER topic_names_added AFTER INSERT ON main.topics BEGIN
  INSERT OR REPLACE INTO topic_names VALUES (new.id, new.category_id, {0}, sort_key(new.name),
    folded(new.name), new.deleted_at IS NULL, new.created_at);
  DELETE FROM topic_text WHERE rowid = new.id;
  INSERT INTO topic_text (rowid, name, description)
    VALUES (new.id, folded(new.name), folded(new.description));
END;
CREATE TEMP TRIGGER topic_names_changed AFTER UPDATE OF name, category_id ON main.topics BEGIN
  UPDATE topic_names SET category_id = new.category_id, name = {0}, sort_name = sort_key(new.name),
    search_name = folded(new.name) WHERE topic_id = new.id;
END;
CREATE TEMP TRIGGER topic_names_kept AFTER UPDATE OF deleted_at, created_at ON main.topics BEGIN
  UPDATE topic_names SET live = new.deleted_at IS NULL, created_at = new.created_at WHERE topic_id = new.id;
END;
CREATE TEMP TRIGGER topic_text_changed AFTER UPDATE OF name, description ON main.topics BEGIN
  DELETE FROM topic_text WHERE rowid = new.id;
  INSERT INTO topic_text (rowid, name, description)
    VALUES (new.id, folded(new.name), folded(new.description));
END;
CREATE TEMP TRIGGER topic_names_gone AFTER DELETE ON main.topics BEGIN
  DELETE FROM topic_names WHERE topic_id = old.id;
  DELETE FROM topic_text WHERE rowid = old.id;
END;
)",
                     foldedTopicName("new.name"), trimmedName("name"), foldedTopicName("name"));
}

}  // namespace

Status ensureTopicNameIndex(Database& db) {
  // Temporary tables belong to one connection, so each connection has to look in its own temp
  // schema and build its own copy.
  PLOVRIN_TRY(auto made, db.one("SELECT 1 FROM temp.sqlite_master WHERE name = 'topic_names'"));
  if (made) return ok();
  return db.script(topicNameIndexScript());
}

std::string topicTextQuery(const std::string& foldedPart) {
  size_t characters = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "né" is three bytes but
  // two characters, too short to look up.
  for (char c : foldedPart) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The empty string tells the caller that the trigram index cannot answer, not that nothing
  // matches.
  if (characters < kShortestIndexedText) return "";
  // One phrase: the text's trigrams, one after the other. A quote inside is doubled.
  std::string query = "\"";
  // Inside the quotes FTS5 operators lose their meaning, so typed text is matched as it stands:
  // he"y becomes "he""y".
  for (char c : foldedPart) query += c == '"' ? std::string("\"\"") : std::string(1, c);
  return query + "\"";
}

}  // namespace plovrin::sandbox
