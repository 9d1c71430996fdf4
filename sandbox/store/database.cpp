/*
 * Runs SQL on one SQLite connection and copies results into rows that no longer depend on it.
 * Nearly all work goes through query, which takes a statement from the cache, binds, steps to the
 * end and resets it; one, exec, insert and the transaction calls are built on it, while script
 * hands its text straight to SQLite. Error texts, the last row id and the change count are state
 * of the connection, so they must be read before another statement runs.
 */
#include "sandbox/store/database.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace plovrin::sandbox {

namespace {

// Statements built from a varying text (an IN list of as many "?" as ids) would fill the cache
// without end; past this many it starts again.
constexpr size_t kKeptStatements = 256;

// Leaves a kept statement ready for its next use, however its run ended: a statement left
// half-stepped would hold the database's read lock.
struct StatementResetter {
  // A reset alone keeps the bound values, and a later call with fewer parameters would then run
  // with those of the call before.
  void operator()(sqlite3_stmt* statement) const {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};
using StatementInUse = std::unique_ptr<sqlite3_stmt, StatementResetter>;

}  // namespace

// Searches from the left, so of two columns with one name the first is found.
const Row::Value& Row::at(std::string_view column) const {
  for (size_t i = 0; i < names_->size(); ++i) {
    if ((*names_)[i] == column) return values_[i];
  }
  // A column name missing from a query is a fault of the query itself, found by any test.
  static const Value none;
  return none;
}

bool Row::isNull(std::string_view column) const { return std::holds_alternative<std::monostate>(at(column)); }

// A real is cut towards zero, 2.9 to 2; text is not parsed and gives nothing.
std::optional<int64_t> Row::optInteger(std::string_view column) const {
  const Value& v = at(column);
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return std::nullopt;
}

std::optional<double> Row::optReal(std::string_view column) const {
  const Value& v = at(column);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return std::nullopt;
}

// Numbers are written out, so an integer 7 reads as "7".
std::optional<std::string> Row::optText(std::string_view column) const {
  const Value& v = at(column);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  return std::nullopt;
}

// The defaults also cover a value that does not convert: integer() of a text column is 0.
int64_t Row::integer(std::string_view column) const { return optInteger(column).value_or(0); }
double Row::real(std::string_view column) const { return optReal(column).value_or(0); }
std::string Row::text(std::string_view column) const { return optText(column).value_or(""); }

Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails; its message has to be copied before
    // the handle is closed.
    std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    return errorf("open database {}: {}", path, reason);
  }
  // From here the Database owns the handle, so an early return below closes it.
  std::unique_ptr<Database> db(new Database(handle));
  // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(handle, 5000);
  // An in-memory database has no file to keep a write-ahead log beside.
  if (path != ":memory:") {
    PLOVRIN_CHECK(db->one("PRAGMA journal_mode=WAL"));
  }
  // SQLite sets this for each connection and not in the file, so it is asked for at every open.
  PLOVRIN_CHECK(db->exec("PRAGMA foreign_keys=ON"));
  // The connection's temporary schema (the name index of library/topic_name_index.h, and the
  // sorts that do not fit the cache) stays in memory rather than in a file, and the cache holds
  // the pages of a library of 100,000 topics: a list of a large library reads no disk.
  PLOVRIN_CHECK(db->exec("PRAGMA temp_store=MEMORY"));
  // A negative size counts KiB: 65536 KiB is 64 MiB.
  PLOVRIN_CHECK(db->exec("PRAGMA cache_size=-65536"));
  // A row that INSERT OR REPLACE takes away fires the DELETE triggers, as a row deleted does: the
  // counts that triggers keep (derived_schema.h) then stay right.
  PLOVRIN_CHECK(db->exec("PRAGMA recursive_triggers=ON"));
  return db;
}

Database::~Database() {
  // Comes first because sqlite3_close refuses to close a connection that still has statements.
  forgetStatements();
  sqlite3_close(handle_);
}

void Database::forgetStatements() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
}

// The pointer belongs to the cache and holds until the cache is emptied. With 256 texts kept, the
// next new one finalizes them all, so no statement may be in use when a new text is prepared;
// query finishes with its own before it returns.
sqlite3_stmt* Database::prepared(const std::string& sql) {
  if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
  if (statements_.size() >= kKeptStatements) forgetStatements();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  if (!raw) return nullptr;  // only blanks or a comment: nothing to run
  statements_.emplace(sql, raw);
  return raw;
}

// Must follow the failed call directly, as sqlite3_errmsg tells of the connection's latest one.
Error Database::failure(std::string_view what) const {
  return errorf("database: {}: {}", what, sqlite3_errmsg(handle_));
}

Result<std::vector<Row>> Database::query(const std::string& sql, const std::vector<Param>& params) {
  sqlite3_stmt* raw = prepared(sql);
  if (!raw) return failure(sql);
  // From here each return, early or not, resets the statement and leaves it in the cache.
  StatementInUse statement(raw);
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int index = static_cast<int>(i) + 1;
    int rc = std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return sqlite3_bind_null(raw, index);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return sqlite3_bind_int64(raw, index, value);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(raw, index, value);
          } else if constexpr (std::is_same_v<T, Blob>) {
            return sqlite3_bind_blob64(raw, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT);
          } else {
            // data() is not null even for an empty string, so "" is bound as empty text and not as
            // NULL.
            return sqlite3_bind_text64(raw, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          }
        },
        params[i].value());
    if (rc != SQLITE_OK) return failure(sql);
  }
  // One list of names shared by the rows of a result, which keep it alive after the statement is
  // gone.
  auto names = std::make_shared<std::vector<std::string>>();
  int columns = sqlite3_column_count(raw);
  for (int c = 0; c < columns; ++c) names->emplace_back(sqlite3_column_name(raw, c));
  std::vector<Row> rows;
  while (true) {
    // Statements that give no rows, such as an INSERT, do their work in this call too and end with
    // SQLITE_DONE.
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    // The error is built before the statement is reset on the way out.
    if (rc != SQLITE_ROW) return failure(sql);
    std::vector<Row::Value> values;
    values.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(raw, c)) {
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(raw, c)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(raw, c));
          break;
        case SQLITE_NULL:
          values.emplace_back(std::monostate{});
          break;
        default: {
          // Text and blobs both become strings of raw bytes. SQLite gives a null pointer for an
          // empty blob, hence the "" in its place.
          auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, c));
          int size = sqlite3_column_bytes(raw, c);
          values.emplace_back(std::string(bytes ? bytes : "", static_cast<size_t>(size)));
        }
      }
    }
    rows.emplace_back(names, std::move(values));
  }
  return rows;
}

// Reads the whole result and keeps the first row, so a query that may match many should carry its
// own LIMIT.
Result<std::optional<Row>> Database::one(const std::string& sql, const std::vector<Param>& params) {
  PLOVRIN_TRY(auto rows, query(sql, params));
  if (rows.empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(rows.front()));
}

Status Database::exec(const std::string& sql, const std::vector<Param>& params) {
  PLOVRIN_CHECK(query(sql, params));
  return ok();
}

Result<int64_t> Database::insert(const std::string& sql, const std::vector<Param>& params) {
  PLOVRIN_CHECK(exec(sql, params));
  // Rows that triggers insert do not count here. An INSERT that adds no row leaves the id of an
  // earlier one.
  return static_cast<int64_t>(sqlite3_last_insert_rowid(handle_));
}

// Stops at the first statement that fails; what ran before it stays unless the caller has a
// transaction or savepoint to roll back.
Status Database::script(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    Error err = errorf("database: {}", message ? message : "script failed");
    // SQLite allocated the message, so it is freed once the error holds a copy.
    sqlite3_free(message);
    return err;
  }
  return ok();
}

// Counts only rows the statement changed itself, not those its triggers changed.
int Database::changes() const { return sqlite3_changes(handle_); }

namespace {

void callTextFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  auto function = reinterpret_cast<Database::TextFunction>(sqlite3_user_data(context));
  // The text is asked for before its size, because a number is turned into text by this call: 12
  // becomes "12", 2 bytes.
  auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  int size = sqlite3_value_bytes(arguments[0]);
  std::string result = function(std::string_view(text ? text : "", static_cast<size_t>(size)));
  // The result is a local string, so SQLite must copy it.
  sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

Status Database::defineTextFunction(const std::string& name, TextFunction function) {
  // Deterministic lets SQLite use the function in indexes and reuse its results; innocuous allows
  // it in triggers and views even where the schema is not trusted.
  int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(handle_, name.c_str(), 1, flags, reinterpret_cast<void*>(function),
                                 callTextFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failure("define " + name);
  }
  return ok();
}

// Takes the write lock at once, so waiting for another writer happens here and not halfway through
// the work.
Status Database::begin() { return exec("BEGIN IMMEDIATE"); }
Status Database::commit() { return exec("COMMIT"); }
void Database::rollback() {
  // After some errors SQLite has already rolled back by itself, and a ROLLBACK with no transaction
  // open would fail.
  if (!sqlite3_get_autocommit(handle_)) (void)exec("ROLLBACK");
}

}  // namespace plovrin::sandbox
