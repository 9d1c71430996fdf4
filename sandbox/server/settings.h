// How this run of the sandbox behaves: its clock, token lifetimes, the device sign-in's pace
// and approval, and where release files come from. Set from the command line (or by tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sandbox/server/clock.h"

namespace plovrin::sandbox {

struct Settings {
  Clock clock = systemClock();
  int64_t tokenTtl = 3600;              // seconds an access token lasts
  int64_t refreshTtl = 30 * 24 * 3600;  // seconds a refresh token lasts
  int64_t deviceCodeTtl = 900;          // seconds a device code waits for approval
  int64_t pollInterval = 5;             // seconds between polls that the device code asks for
  bool autoApprove = false;             // approve device codes at once, for scripts
  std::string autoApproveAccount;       // the account they are approved for; "": the first one
  std::string releasesDir;              // release files; empty: no release published
  bool importsOff = false;              // imports and Steam answer 404, as on a service without them
  // Called by the import worker after each transaction of rows it commits, with the store's lock
  // free: tests watch a run with it.
  std::function<void()> afterImportRows;
};

}  // namespace plovrin::sandbox
