/*
 * Keeps device codes as rows of the device_codes table. Both lookups go through oneCode, where a
 * missing row is an empty optional inside a successful Result, so callers can tell "no such code"
 * from a database error. Lookups filter on neither state nor expiry, which leaves those checks to
 * the caller. After newDeviceCode has stored a row, setDeviceCodeState and notePoll change it by
 * its row id.
 */
#include "sandbox/sign_in/device_codes.h"

#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

DeviceCode codeOf(const Row& row) {
  return DeviceCode{row.integer("id"),
                    row.text("device_code"),
                    row.text("user_code"),
                    row.text("client_id"),
                    row.integer("expires_at"),
                    row.integer("interval"),
                    row.optInteger("last_poll_at"),
                    row.text("state"),
                    row.optInteger("user_id")};
}

// `where` becomes part of the SQL text, so it must be a column name written in the code; only
// `value` is bound.
Result<std::optional<DeviceCode>> oneCode(Database& db, const std::string& where, const std::string& value) {
  PLOVRIN_TRY(auto row, db.one("SELECT * FROM device_codes WHERE " + where + " = ?", {value}));
  if (!row) return std::optional<DeviceCode>();
  return std::optional<DeviceCode>(codeOf(*row));
}

}  // namespace

Result<DeviceCode> newDeviceCode(Database& db, const Settings& settings, const std::string& clientID,
                                 std::optional<int64_t> approvedFor, int64_t now) {
  std::string userCode;
  // Attempts count from 0 and the loop gives up when attempt 21 also draws a taken code, so at
  // most 22 codes are tried.
  for (int attempt = 0;; ++attempt) {
    userCode = newUserCode();
    PLOVRIN_TRY(auto taken, oneCode(db, "user_code", userCode));
    if (!taken) break;
    if (attempt > 20) return errorf("no free user code");
  }
  DeviceCode code;
  code.deviceCode = newToken("sbx_dc_");
  code.userCode = userCode;
  code.clientID = clientID;
  code.expiresAt = now + settings.deviceCodeTtl;
  code.interval = settings.pollInterval;
  // State and account are set together, because the token endpoint gives tokens only for an
  // approved code that has an account.
  code.state = approvedFor ? "approved" : "pending";
  code.userID = approvedFor;
  PLOVRIN_TRY(auto id, db.insert("INSERT INTO device_codes (device_code, user_code, client_id, scope, "
                                 "created_at, expires_at, interval, "
                                 "state, user_id) VALUES (?, ?, ?, 'cli:use', ?, ?, ?, ?, ?)",
                                 {code.deviceCode, code.userCode, clientID, now, code.expiresAt,
                                  code.interval, code.state, approvedFor}));
  code.id = id;
  return code;
}

Result<std::optional<DeviceCode>> deviceCodeBySecret(Database& db, const std::string& deviceCode) {
  return oneCode(db, "device_code", deviceCode);
}

Result<std::optional<DeviceCode>> deviceCodeByUserCode(Database& db, const std::string& typed) {
  std::string code;
  // Only ASCII letters and digits survive, so input such as "--" ends up empty and is answered
  // without a query.
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code += c;
  }
  if (code.empty()) return std::optional<DeviceCode>();
  return oneCode(db, "user_code", code);
}

std::string shownUserCode(const std::string& userCode) {
  // Other lengths come back unchanged; substr(4) would throw on fewer than four characters.
  if (userCode.size() != 8) return userCode;
  return userCode.substr(0, 4) + "-" + userCode.substr(4);
}

// The account is overwritten too: passing no userID clears it, so a caller that only changes the
// state must hand the present one back.
Status setDeviceCodeState(Database& db, int64_t id, const std::string& state, std::optional<int64_t> userID) {
  return db.exec("UPDATE device_codes SET state = ?, user_id = ? WHERE id = ?", {state, userID, id});
}

Status notePoll(Database& db, int64_t id, int64_t now, int64_t interval) {
  return db.exec("UPDATE device_codes SET last_poll_at = ?, interval = ? WHERE id = ?", {now, interval, id});
}

}  // namespace plovrin::sandbox
