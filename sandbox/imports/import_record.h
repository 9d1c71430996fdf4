// An import as it is kept: the caller's imports, the rows read from its file, the counts of
// what the file holds, and the record that lists and views send.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/imports/export_entry.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct ImportRecord {
  int64_t id = 0;
  std::string pid;
  int64_t userID = 0;
  std::string source;
  std::optional<std::string> fileName;
  std::string status;  // uploaded, queued, running, done
  int64_t total = 0;
  std::map<std::string, std::string> destinations;  // kind to category id, once started
  bool reviews = false;
  bool email = false;
  int64_t rowsPerSecond = 1;
  int64_t processed = 0, created = 0, updated = 0, skipped = 0, failed = 0;
  int64_t createdAt = 0;
  std::optional<int64_t> startedAt;
  std::optional<int64_t> finishedAt;

  bool started() const { return status != "uploaded"; }
};

// The caller's import, else 404.
Result<ImportRecord> ownImport(const Call& call, const std::string& pid);
// The caller's imports, newest first.
Result<std::vector<ImportRecord>> importsOf(const Call& call);
// Everyone's imports that are queued or running, oldest first.
Result<std::vector<ImportRecord>> runningImports(Database& db);

// The rows of an import as read from its file, in their order (without the raw fields); those
// after position `after` up to `upTo` when given.
Result<std::vector<ExportEntry>> importEntries(Database& db, int64_t importID, int64_t after = 0,
                                               int64_t upTo = INT64_MAX);

// What the rows hold, with the keys rated, finished, in_progress, planned, ratings, reviews
// and problems: titles rated and by status (a title counts once, however many rows it has),
// rows with a rating, rows with a review, rows that cannot be taken in.
JSON entryCounts(const std::vector<const ExportEntry*>& entries);

Result<JSON> importJSON(Database& db, const ImportRecord& record);

// The kinds of titles that the rows that can be taken in have, in the order they first come.
std::vector<std::string> kindsIn(const std::vector<ExportEntry>& entries);

}  // namespace plovrin::sandbox
