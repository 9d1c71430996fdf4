// Device codes of the device sign-in (RFC 8628): a secret device code that the program polls
// with and a short user code that the approval page shows. A code is pending until it is
// approved for an account or declined, expires after a while, and gives tokens once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

struct DeviceCode {
  int64_t id = 0;
  std::string deviceCode;
  std::string userCode;
  std::string clientID;
  int64_t expiresAt = 0;
  int64_t interval = 0;
  std::optional<int64_t> lastPollAt;
  std::string state;  // pending, approved, denied, used
  std::optional<int64_t> userID;
};

// A new pending code, or one approved at once for `approvedFor`.
Result<DeviceCode> newDeviceCode(Database& db, const Settings& settings, const std::string& clientID,
                                 std::optional<int64_t> approvedFor, int64_t now);

Result<std::optional<DeviceCode>> deviceCodeBySecret(Database& db, const std::string& deviceCode);

// By the user code as typed: case and separators do not matter ("wdjb-mjht" is "WDJBMJHT").
Result<std::optional<DeviceCode>> deviceCodeByUserCode(Database& db, const std::string& typed);

// "WDJBMJHT" as "WDJB-MJHT", as the page shows it.
std::string shownUserCode(const std::string& userCode);

Status setDeviceCodeState(Database& db, int64_t id, const std::string& state, std::optional<int64_t> userID);
Status notePoll(Database& db, int64_t id, int64_t now, int64_t interval);

}  // namespace plovrin::sandbox
