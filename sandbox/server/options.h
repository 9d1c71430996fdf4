// The command line of plovrin-sandbox: where it listens, where it keeps its state, how long
// tokens last, how device codes are approved, the demo library, the release folder and the
// faults made on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/server/faults.h"
#include "sandbox/server/settings.h"
#include "support/result.h"

namespace plovrin::sandbox {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free port
  std::string db = ":memory:";
  std::string seed;     // "", "demo" or "bench"
  int benchTopics = 0;  // the topics of --seed bench:N
  bool help = false;
  Settings settings;
  FaultPlan faults;        // none unless --faults is given
  std::string faultsText;  // --faults as given, for the start-up note
};

// Reads the arguments after the program's name. "--flag value" and "--flag=value" both work.
Result<Options> parseOptions(const std::vector<std::string>& args);

// Seconds in "90", "90s", "15m" or "1h"; more than 0.
Result<int64_t> parseDuration(std::string_view text);

// The --help text.
std::string usage();

}  // namespace plovrin::sandbox
