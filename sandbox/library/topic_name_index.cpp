#include "sandbox/library/topic_name_index.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

namespace {

// A topic's name as topicOfEntry compares it, folded(trimmed(name)): trim() with the blanks that
// trimmed() takes off (space, \t, \n, \v, \f and \r), then the sandbox's folded().
std::string foldedTopicName(const char* name) {
  return fmt::format("folded(trim({}, char(32, 9, 10, 11, 12, 13)))", name);
}

std::string topicNameIndexScript() {
  return fmt::format(R"(
CREATE TEMP TABLE topic_names (
  topic_id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL,
  name TEXT NOT NULL
);
CREATE INDEX temp.topic_names_by_name ON topic_names(category_id, name);
CREATE TEMP TRIGGER topic_names_added AFTER INSERT ON main.topics BEGIN
  INSERT OR REPLACE INTO topic_names VALUES (new.id, new.category_id, {0});
END;
CREATE TEMP TRIGGER topic_names_changed AFTER UPDATE OF name, category_id ON main.topics BEGIN
  UPDATE topic_names SET category_id = new.category_id, name = {0} WHERE topic_id = new.id;
END;
CREATE TEMP TRIGGER topic_names_gone AFTER DELETE ON main.topics BEGIN
  DELETE FROM topic_names WHERE topic_id = old.id;
END;
INSERT INTO topic_names SELECT id, category_id, {1} FROM main.topics;
)",
                     foldedTopicName("new.name"), foldedTopicName("name"));
}

}  // namespace

Status ensureTopicNameIndex(Database& db) {
  PLOVRIN_TRY(auto made, db.one("SELECT 1 FROM temp.sqlite_master WHERE name = 'topic_names'"));
  if (made) return ok();
  return db.script(topicNameIndexScript());
}

}  // namespace plovrin::sandbox
