// Imports of other services' export files: uploading one (read at once, its rows kept), the
// list and one import with what it would do where, starting it with a destination for each
// kind, the report of the rows it could not take in (CSV), and deleting it.
#include <fmt/format.h>

#include "sandbox/imports/csv.h"
#include "sandbox/imports/import_preview.h"
#include "sandbox/imports/imports_offered.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Handles uploaded export files from the request to their removal. An upload is checked and parsed
// in one go, its rows are stored, and later requests work from those stored rows rather than from
// the file. Viewing shows what the rows would do in given destinations, and starting fixes the
// destinations and marks the import queued, without moving rows itself. The report and the
// deletion also work on the stored rows. Each handler first asks whether imports are offered, then
// loads the import through ownImport where the path names one.
constexpr size_t kExportFileLimit = 10 * 1024 * 1024;
// Counts the rows below the header: a file of 20001 records passes, one of 20002 is refused.
constexpr size_t kExportRowLimit = 20000;
const Words kImportSources = {"imdb", "letterboxd", "goodreads"};

// Gives the name with its article, to fit "The file is a Letterboxd export, not an IMDb one."
// Whatever is not imdb or letterboxd comes out as Goodreads, so a further source needs a branch of
// its own here.
std::string sourceName(const std::string& source) {
  if (source == "imdb") return "an IMDb";
  if (source == "letterboxd") return "a Letterboxd";
  return "a Goodreads";
}

// Reads an uploaded export; a refusal when it is not one of the three formats.
Result<ExportFile> readExport(const Upload& file, const std::string& source) {
  if (file.bytes.empty()) return fieldError("file", "The file is empty.");
  if (file.bytes.size() > kExportFileLimit) return fieldError("file", "The file is larger than 10 MB.");
  // These four bytes open a ZIP archive. Testing them before the CSV is read gives the user advice
  // about unpacking instead of a complaint about columns or quotes.
  if (file.bytes.rfind("PK\x03\x04", 0) == 0) {
    return fieldError(
        "file",
        "The file is a ZIP archive: send one CSV file of it, such as diary.csv or ratings.csv of "
        "a Letterboxd export.");
  }
  CsvTable table = readCsv(file.bytes);
  if (table.problem)
    return fieldError("file", fmt::format("The file is not well-formed CSV: {}.", *table.problem));
  // The first record decides the format, not the file name. A table with no records gives an empty
  // source and is refused just below.
  std::string detected = table.records.empty() ? "" : exportSourceOf(table.records.front());
  if (detected.empty()) {
    return fieldError(
        "file",
        "The file is not an export of IMDb, Letterboxd or Goodreads: its first line has none of "
        "their columns.");
  }
  // An empty source means the caller left the choice to the columns. A named one has to agree with
  // them, and a mismatch is reported on the source field, not on the file.
  if (!source.empty() && source != detected) {
    return fieldError("source", fmt::format("The file is {} export, not {} one.", sourceName(detected),
                                            sourceName(source)));
  }
  if (table.records.size() < 2) return fieldError("file", "The file has no rows to import.");
  if (table.records.size() - 1 > kExportRowLimit) {
    return fieldError("file", fmt::format("The file has more than {} rows; split it.", kExportRowLimit));
  }
  if (detected == "imdb") return readImdbExport(table);
  if (detected == "letterboxd") return readLetterboxdExport(table, file.filename);
  return readGoodreadsExport(table);
}

// Stores rows that have a problem along with the good ones, so that the preview can explain them.
// The original fields are kept as one CSV line, from which importReport later rebuilds the row.
Status keepEntries(Database& db, int64_t importID, const ExportFile& file) {
  for (const auto& entry : file.entries) {
    PLOVRIN_CHECK(
        db.exec("INSERT INTO import_rows (import_id, position, kind, title, year, creator, score, day, "
                "status, review, "
                "problem, fields) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {importID, entry.position, entry.kind, entry.title,
                 entry.year ? std::optional<int64_t>(*entry.year) : std::nullopt, entry.creator, entry.score,
                 entry.day, entry.status, entry.review, entry.problem, csvLine(entry.fields)}));
  }
  return ok();
}

// Builds the page that upload, view and start all answer with. The kinds found in the stored rows
// lead to destinations, and these to the preview.
Result<JSON> importPage(const Call& call, const ImportRecord& record,
                        const std::map<std::string, std::string>& given, const std::string& message) {
  PLOVRIN_TRY(auto entries, importEntries(call.db, record.id));
  std::vector<std::string> kinds = kindsIn(entries);
  std::vector<ImportDestination> destinations;
  // Once started, the destinations kept with the import are shown and the given ones are ignored,
  // so a query cannot make the page disagree with the run.
  if (record.started()) {
    PLOVRIN_TRY(auto fixed, fixedDestinations(call, record, kinds));
    destinations = std::move(fixed);
  } else {
    // Before the start the given destinations are only judged. A bad one refuses the whole page,
    // even for a plain view.
    Problems problems;
    PLOVRIN_TRY(auto chosen, importDestinations(call, record.source, kinds, given, problems));
    PLOVRIN_CHECK(problems.status());
    destinations = std::move(chosen);
  }
  PLOVRIN_TRY(auto preview, importPreview(call, entries, destinations));
  PLOVRIN_TRY(auto json, importJSON(call.db, record));
  return JSON{{"import", std::move(json)}, {"preview", std::move(preview)}, {"message", message}};
}

// Any status other than uploaded and done, such as queued or running, is told as progress.
std::string standing(const ImportRecord& record) {
  if (record.status == "uploaded") return "Check where each kind goes, then start it.";
  if (record.status == "done") {
    return fmt::format("Done: {} made, {} updated, {} there already, {} not taken in.", record.created,
                       record.updated, record.skipped, record.failed);
  }
  return fmt::format("Importing: {} of {} rows done.", record.processed, record.total);
}

// "destinations[movie]=films" in a query, or {"destinations": {"movie": "films"}} in a body.
std::map<std::string, std::string> destinationsGiven(const JSON& holder, Problems& problems) {
  // Good entries are kept and bad ones become problems under their own key: with {"movie":
  // "films", "films": "new"}, movie is kept and destinations.films gets a problem. Callers must
  // therefore look at the problems before acting on the map.
  std::map<std::string, std::string> given;
  // Leaving destinations out, or sending null, is no error: the empty map leaves the choice to
  // importDestinations. The key is looked for first because reading a missing key of a const JSON
  // object is undefined.
  if (!holder.contains("destinations") || holder["destinations"].is_null()) return given;
  const JSON& destinations = holder["destinations"];
  if (!destinations.is_object()) {
    problems.add("destinations", "The destinations are an object of kind to category id, or new.");
    return given;
  }
  for (const auto& [kind, value] : destinations.items()) {
    if (!isOneOf(kind, kKinds)) {
      problems.add("destinations." + kind, fmt::format("A kind is {}.", listed(kKinds)));
    } else if (!value.is_string()) {
      problems.add("destinations." + kind, "Name a category by its id, or new for a new one.");
    } else {
      given[kind] = value.get<std::string>();
    }
  }
  return given;
}

Result<Reply> uploadImport(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  Problems problems;
  Fields fields(call.body, problems);
  std::string source = trimmed(fields.text("source").value_or(""));
  // The word auto is treated like no source at all: readExport then goes by the columns.
  if (source == "auto") source.clear();
  if (!source.empty() && !isOneOf(source, kImportSources)) {
    problems.add("source", fmt::format("The source is {}.", listed(kImportSources)));
  }
  const Upload* file = call.upload("file");
  if (!file) problems.add("file", "Send the export as the file field file of a multipart form.");
  // Has to come before the file is used, as the pointer is null when no file was sent. A wrong
  // source and a missing file are reported together.
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto read, readExport(*file, source));
  PLOVRIN_TRY(auto pid, newBareID(call.db, "imports"));
  std::string fileName = trimmed(file->filename);
  int64_t total = static_cast<int64_t>(read.entries.size());
  // Stores the source that was detected, not the one asked for, which may be empty. The header is
  // kept as a CSV line for the report, and the total includes rows with problems.
  PLOVRIN_TRY(auto id,
              call.db.insert("INSERT INTO imports (pid, user_id, source, file_name, header, status, total, "
                             "created_at) VALUES (?, ?, ?, ?, ?, 'uploaded', ?, ?)",
                             {pid, call.me().id, read.source,
                              fileName.empty() ? std::nullopt : std::optional<std::string>(fileName),
                              csvLine(read.header), total, call.now}));
  PLOVRIN_CHECK(keepEntries(call.db, id, read));
  // Reads the import back, so that this page is built from the stored record just as viewImport
  // builds it.
  PLOVRIN_TRY(auto record, ownImport(call, pid));
  PLOVRIN_TRY(auto page,
              importPage(call, record, {}, fmt::format("Uploaded {} rows; {}", total, standing(record))));
  return jsonReply(std::move(page), 201);
}

Result<Reply> listImports(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto records, importsOf(call));
  JSON items = JSON::array();
  for (const auto& record : records) {
    PLOVRIN_TRY(auto json, importJSON(call.db, record));
    items.push_back(std::move(json));
  }
  return jsonReply(JSON{{"data", std::move(items)}});
}

Result<Reply> viewImport(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto record, ownImport(call, call.param("import")));
  Problems problems;
  // Lets a client try destinations in the query before starting. Nothing of them is stored.
  auto given = destinationsGiven(formObject(call.query), problems);
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto page, importPage(call, record, given, standing(record)));
  return jsonReply(std::move(page));
}

// Needs the record as read after the start, since the destinations and the email choice are stored
// only then. A category the caller cannot see is named by its id.
std::string startMessage(const Call& call, const ImportRecord& record) {
  std::vector<std::string> places;
  for (const auto& [kind, pid] : record.destinations) {
    auto category = visibleCategory(call, pid);
    places.push_back(fmt::format("{} into {}", kind, category ? category->name : pid));
  }
  return fmt::format("The import of {} rows has started ({}); it runs in the background.{}", record.total,
                     fmt::join(places, ", "), record.email ? " An email will say when it is done." : "");
}

Result<Reply> startImport(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto record, ownImport(call, call.param("import")));
  // A second start would queue the same rows again, so it is refused before anything is judged or
  // made.
  if (record.started()) return refuse(409, fmt::format("The import {} has started already.", record.pid));
  Problems problems;
  Fields fields(call.body, problems);
  bool reviews = fields.flag("reviews").value_or(false);
  bool email = fields.flag("email").value_or(false);
  auto given = destinationsGiven(call.body, problems);
  // The kinds come from the stored rows, so a destination for a kind that the file lacks can be
  // refused.
  PLOVRIN_TRY(auto entries, importEntries(call.db, record.id));
  PLOVRIN_TRY(auto destinations, importDestinations(call, record.source, kindsIn(entries), given, problems));
  // Must stay ahead of fixDestinations, which settles the categories to be made: a refusal after
  // it would leave new categories behind for an import that never started.
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto fixed, fixDestinations(call, destinations));
  JSON stored = JSON::object();
  for (const auto& [kind, pid] : fixed) stored[kind] = pid;
  // The status queued leaves the rows to the background run; this request moves none. The pace is
  // worked out from the total once and stored with the import.
  PLOVRIN_CHECK(
      call.db.exec("UPDATE imports SET status = 'queued', destinations = ?, reviews = ?, email = ?, "
                   "rows_per_second = ?, started_at = ? WHERE id = ?",
                   {stored.dump(), reviews, email, importPace(record.total), call.now, record.id}));
  // The record in hand still says uploaded and has no destinations. With it importPage would take
  // the branch for imports not yet started.
  PLOVRIN_TRY(auto started, ownImport(call, record.pid));
  PLOVRIN_TRY(auto page, importPage(call, started, {}, startMessage(call, started)));
  return jsonReply(std::move(page));
}

Result<Reply> importReport(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto record, ownImport(call, call.param("import")));
  if (!record.started()) {
    return refuse(422, "The import has not started: the rows it cannot take are in its preview.");
  }
  // A report can be fetched while the run goes on; it then holds the rows that have failed so far.
  if (record.failed == 0) return refuse(422, "There is no report: every row so far was taken in.");
  PLOVRIN_TRY(auto header, call.db.one("SELECT header FROM imports WHERE id = ?", {record.id}));
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT position, fields, reason FROM import_rows WHERE import_id = ? AND "
                            "outcome = 'failed' ORDER BY position",
                            {record.id}));
  // The file's own columns come first, so that a report with its rows put right can be uploaded
  // again; the row and the reason are extra columns that the formats do not read.
  auto withNotes = [](CsvRecord fields, size_t width, std::string row, std::string reason) {
    // Pads a short row to the header's width, so that the notes fall under Row and Reason: 12
    // fields under 14 columns get two empty ones first. Taking the larger size keeps a longer row
    // whole.
    fields.resize(std::max(fields.size(), width));
    fields.push_back(std::move(row));
    fields.push_back(std::move(reason));
    return csvLine(fields);
  };
  CsvTable headerLine = readCsv(header->text("header"));
  CsvRecord columns = headerLine.records.empty() ? CsvRecord{} : headerLine.records.front();
  // The lines are joined with nothing between them, so csvLine has to end each line itself.
  std::string csv = withNotes(columns, columns.size(), "Row", "Reason");
  for (const auto& row : rows) {
    CsvTable fields = readCsv(row.text("fields"));
    csv += withNotes(fields.records.empty() ? CsvRecord{} : fields.records.front(), columns.size(),
                     std::to_string(row.integer("position")), row.text("reason"));
  }
  Reply reply;
  reply.raw = std::move(csv);
  reply.contentType = "text/csv; charset=utf-8";
  // Sent as an attachment, so that a browser saves the report under this name instead of showing
  // it.
  reply.headers.emplace_back("Content-Disposition",
                             fmt::format("attachment; filename=\"import-{}-report.csv\"", record.pid));
  return reply;
}

Result<Reply> deleteImport(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto record, ownImport(call, call.param("import")));
  // The rows go before their import, so that none is left pointing at an import that is gone.
  // Topics and ratings already brought in are not touched.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM import_rows WHERE import_id = ?", {record.id}));
  PLOVRIN_CHECK(call.db.exec("DELETE FROM imports WHERE id = ?", {record.id}));
  // Goes by the record read before the deletion, and tells an unused upload, a finished run and a
  // run cut short apart.
  std::string message = !record.started()         ? "The upload is discarded."
                        : record.status == "done" ? "The import is off the list; what it brought in stays."
                                                  : "The import is stopped and off the list; what it brought "
                                                    "in so far stays.";
  return jsonReply(JSON{{"message", message}});
}

}  // namespace

// The handlers count on a signed-in caller, as uploadImport stores the user's id. The name in
// braces must match the one they pass to call.param.
void addImportRoutes(Router& router) {
  router.add("GET", "/v1/imports", Access::signedIn, listImports);
  router.add("POST", "/v1/imports", Access::signedIn, uploadImport);
  router.add("GET", "/v1/imports/{import}", Access::signedIn, viewImport);
  router.add("POST", "/v1/imports/{import}/start", Access::signedIn, startImport);
  router.add("GET", "/v1/imports/{import}/report", Access::signedIn, importReport);
  router.add("DELETE", "/v1/imports/{import}", Access::signedIn, deleteImport);
}

}  // namespace plovrin::sandbox
