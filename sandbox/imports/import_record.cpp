/*
 * Turns rows of the imports and import_rows tables into ImportRecord and ExportEntry values, and
 * those into the JSON that is sent. The three reads of imports differ in whose rows they take and
 * in what order, and share one conversion, so a column is read and defaulted in one place. The
 * rows of a file are read apart from their import, by position, so that a run can fetch just its
 * next few. The counts sent with an import are worked out from its stored rows at each call, while
 * its progress figures come from the record.
 */
#include "sandbox/imports/import_record.h"

#include <fmt/format.h>

#include <set>
#include <tuple>

#include "sandbox/server/clock.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

ImportRecord importOf(const Row& row) {
  ImportRecord record;
  record.id = row.integer("id");
  record.pid = row.text("pid");
  record.userID = row.integer("user_id");
  record.source = row.text("source");
  record.fileName = row.optText("file_name");
  record.status = row.text("status");
  record.total = row.integer("total");
  if (auto stored = row.optText("destinations")) {
    // Parsed without exceptions: text that is not JSON gives a discarded value, which is no
    // object, so the destinations stay empty and the import can still be read.
    JSON destinations = JSON::parse(*stored, nullptr, false);
    if (destinations.is_object()) {
      for (const auto& [kind, category] : destinations.items()) {
        if (category.is_string()) record.destinations[kind] = category.get<std::string>();
      }
    }
  }
  record.reviews = row.integer("reviews") != 0;
  record.email = row.integer("email") != 0;
  // At least 1, because a run divides by this pace to date its rows and its end; a stored 0 would
  // be a division by zero.
  record.rowsPerSecond = std::max<int64_t>(1, row.integer("rows_per_second"));
  record.processed = row.integer("processed");
  record.created = row.integer("created");
  record.updated = row.integer("updated");
  record.skipped = row.integer("skipped");
  record.failed = row.integer("failed");
  record.createdAt = row.integer("created_at");
  record.startedAt = row.optInteger("started_at");
  record.finishedAt = row.optInteger("finished_at");
  return record;
}

JSON optionalTime(const std::optional<int64_t>& seconds) {
  return seconds ? JSON(isoTime(*seconds)) : JSON(nullptr);
}

}  // namespace

// The user is part of the query, so another user's import gets the same answer as one that does
// not exist.
Result<ImportRecord> ownImport(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT * FROM imports WHERE pid = ? AND user_id = ?", {pid, call.me().id}));
  if (!row) return notFound(fmt::format("There is no import {} of yours.", pid));
  return importOf(*row);
}

Result<std::vector<ImportRecord>> importsOf(const Call& call) {
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT * FROM imports WHERE user_id = ? ORDER BY id DESC", {call.me().id}));
  std::vector<ImportRecord> records;
  for (const auto& row : rows) records.push_back(importOf(row));
  return records;
}

Result<std::vector<ImportRecord>> runningImports(Database& db) {
  PLOVRIN_TRY(auto rows, db.query("SELECT * FROM imports WHERE status IN ('queued', 'running') ORDER BY id"));
  std::vector<ImportRecord> records;
  for (const auto& row : rows) records.push_back(importOf(row));
  return records;
}

// The range leaves out `after` and takes in `upTo`: 5 and 10 give positions 6 to 10. A run can
// therefore pass the last position it processed as it is.
Result<std::vector<ExportEntry>> importEntries(Database& db, int64_t importID, int64_t after, int64_t upTo) {
  PLOVRIN_TRY(auto rows, db.query("SELECT position, kind, title, year, creator, score, day, status, review, "
                                  "problem FROM import_rows WHERE import_id = ? AND position > ? AND "
                                  "position <= ? ORDER BY position",
                                  {importID, after, upTo}));
  std::vector<ExportEntry> entries;
  for (const auto& row : rows) {
    ExportEntry entry;
    entry.position = static_cast<int>(row.integer("position"));
    entry.kind = row.text("kind");
    entry.title = row.text("title");
    if (auto year = row.optInteger("year")) entry.year = static_cast<int>(*year);
    entry.creator = row.text("creator");
    entry.score = row.optReal("score");
    entry.day = row.optText("day");
    entry.status = row.text("status");
    entry.review = row.optText("review");
    entry.problem = row.text("problem");
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Titles are told apart by kind, case-folded title and year. Two finished rows of one film, each
// with a rating, give ratings 2 but rated 1 and finished 1. A missing year counts as 0, so the
// same title with and without a year makes two.
JSON entryCounts(const std::vector<const ExportEntry*>& entries) {
  using Title = std::tuple<std::string, std::string, int>;
  std::set<Title> rated;
  std::map<std::string, std::set<Title>> byStatus;
  int64_t ratings = 0, reviews = 0, problems = 0;
  for (const ExportEntry* entry : entries) {
    if (!entry->problem.empty()) {
      ++problems;
      // A row with a problem is counted as that alone, whatever rating, review or status it also
      // has.
      continue;
    }
    Title title{entry->kind, folded(entry->title), entry->year.value_or(0)};
    if (entry->score) {
      ++ratings;
      rated.insert(title);
    }
    if (entry->review) ++reviews;
    if (!entry->status.empty()) byStatus[entry->status].insert(title);
  }
  // Looking up a status that no row had makes an empty set, so its count is sent as 0 and the key
  // is always there.
  return JSON{{"rated", rated.size()},
              {"finished", byStatus["finished"].size()},
              {"in_progress", byStatus["in_progress"].size()},
              {"planned", byStatus["planned"].size()},
              {"ratings", ratings},
              {"reviews", reviews},
              {"problems", problems}};
}

Result<JSON> importJSON(Database& db, const ImportRecord& record) {
  PLOVRIN_TRY(auto entries, importEntries(db, record.id));
  // These point into `entries`, which must stay alive and unchanged until the counts are made.
  std::vector<const ExportEntry*> all;
  for (const auto& entry : entries) all.push_back(&entry);
  return JSON{{"id", record.pid},
              {"source", record.source},
              {"status", record.status},
              {"fileName", record.fileName ? JSON(*record.fileName) : JSON(nullptr)},
              {"total", record.total},
              {"counts", entryCounts(all)},
              {"processed", record.processed},
              {"created", record.created},
              {"updated", record.updated},
              {"skipped", record.skipped},
              {"failed", record.failed},
              {"hasReport", record.failed > 0},
              {"createdAt", isoTime(record.createdAt)},
              {"startedAt", optionalTime(record.startedAt)},
              {"finishedAt", optionalTime(record.finishedAt)}};
}

std::vector<std::string> kindsIn(const std::vector<ExportEntry>& entries) {
  std::vector<std::string> kinds;
  for (const auto& entry : entries) {
    if (!entry.problem.empty() || entry.kind.empty()) continue;
    // A plain search instead of a set, which would lose the order in which the kinds first come.
    if (std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) kinds.push_back(entry.kind);
  }
  return kinds;
}

}  // namespace plovrin::sandbox
