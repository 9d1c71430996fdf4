// Database: one SQLite connection with bound parameters only, rows read whole into memory.
// The sandbox serialises every request on one connection (see Sandbox), so this class is not
// itself thread-safe; `transaction` runs a unit of work that commits or rolls back as one.
// Statements are kept prepared by their text: a page of a list runs the same few statements
// on every request, and a seed runs one statement thousands of times.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "support/result.h"

// SQLite's connection, known here by name only: its header stays in database.cpp.
struct sqlite3;
struct sqlite3_stmt;

namespace plovrin::sandbox {

// Bytes stored as a BLOB (a cover image), not as text.
struct Blob {
  std::string bytes;
};

// A value bound to a "?" of a statement. Implicit conversions keep call sites short:
// db.query("SELECT ... WHERE pid = ? AND user_id = ?", {pid, userID}).
class Param {
 public:
  Param(std::nullptr_t) {}                                       // NOLINT
  Param(int value) : value_(int64_t{value}) {}                   // NOLINT
  Param(int64_t value) : value_(value) {}                        // NOLINT
  Param(bool value) : value_(int64_t{value ? 1 : 0}) {}          // NOLINT
  Param(double value) : value_(value) {}                         // NOLINT
  Param(std::string value) : value_(std::move(value)) {}         // NOLINT
  Param(const char* value) : value_(std::string(value)) {}       // NOLINT
  Param(std::string_view value) : value_(std::string(value)) {}  // NOLINT
  Param(Blob value) : value_(std::move(value)) {}                // NOLINT
  template <class T>
  Param(const std::optional<T>& value) {  // NOLINT
    if (value) *this = Param(*value);
  }
  const std::variant<std::monostate, int64_t, double, std::string, Blob>& value() const { return value_; }

 private:
  std::variant<std::monostate, int64_t, double, std::string, Blob> value_;
};

// One result row; columns are looked up by name.
class Row {
 public:
  using Value = std::variant<std::monostate, int64_t, double, std::string>;
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  bool isNull(std::string_view column) const;
  int64_t integer(std::string_view column) const;   // 0 when null
  double real(std::string_view column) const;       // 0 when null
  std::string text(std::string_view column) const;  // "" when null
  std::optional<int64_t> optInteger(std::string_view column) const;
  std::optional<double> optReal(std::string_view column) const;
  std::optional<std::string> optText(std::string_view column) const;

 private:
  const Value& at(std::string_view column) const;
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class Database {
 public:
  // Opens (creating if needed) the file at path, or an in-memory database for ":memory:".
  // Files use write-ahead logging, so a killed process keeps every committed transaction.
  static Result<std::unique_ptr<Database>> open(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Result<std::vector<Row>> query(const std::string& sql, const std::vector<Param>& params = {});
  // The first row, or nothing.
  Result<std::optional<Row>> one(const std::string& sql, const std::vector<Param>& params = {});
  Status exec(const std::string& sql, const std::vector<Param>& params = {});
  // Runs an INSERT and gives the new row's id.
  Result<int64_t> insert(const std::string& sql, const std::vector<Param>& params = {});
  // Runs several statements without parameters (the schema).
  Status script(const std::string& sql);
  // Rows changed by the last statement.
  int changes() const;

  // Makes `name(text)` callable in this connection's statements. The function must give the
  // same text for the same argument, as SQLite may skip calls; NULL gives NULL.
  using TextFunction = std::string (*)(std::string_view);
  Status defineTextFunction(const std::string& name, TextFunction function);

  Status begin();
  Status commit();
  void rollback();

 private:
  explicit Database(sqlite3* handle) : handle_(handle) {}
  Error failure(std::string_view what) const;
  // The statement of this text, prepared once; nullptr when it does not compile.
  sqlite3_stmt* prepared(const std::string& sql);
  void forgetStatements();
  sqlite3* handle_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace plovrin::sandbox
