#include "sandbox/store/work_link_schema.h"

#include <string>

namespace plovrin::sandbox {

namespace {

// A link names the work the way its source does (provider and external id) and keeps the
// facts the catalogue gave, so that the topic still says what it is about when the catalogue
// changes.
constexpr const char* kWorkLinkSchema = R"sql(
CREATE TABLE IF NOT EXISTS topic_works (
  topic_id INTEGER PRIMARY KEY REFERENCES topics(id),
  provider TEXT NOT NULL,
  external_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  year INTEGER,
  linked_at INTEGER NOT NULL
);
)sql";

struct WorkLinkColumn {
  const char* column;
  const char* definition;
};

// Columns that came after the first topic_works tables were written.
constexpr WorkLinkColumn kLaterWorkLinkColumns[] = {
    {"source_url", "TEXT"},
};

}  // namespace

Status createWorkLinkSchema(Database& db) {
  PLOVRIN_CHECK(db.script(kWorkLinkSchema));
  for (const auto& added : kLaterWorkLinkColumns) {
    PLOVRIN_TRY(auto found,
                db.one("SELECT 1 FROM pragma_table_info('topic_works') WHERE name = ?", {added.column}));
    if (found) continue;
    PLOVRIN_CHECK(
        db.exec(std::string("ALTER TABLE topic_works ADD COLUMN ") + added.column + " " + added.definition));
  }
  return ok();
}

}  // namespace plovrin::sandbox
