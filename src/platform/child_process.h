// Running another program and reading what it prints, within a time limit: used to ask a freshly
// downloaded plovrin for its version before it takes the running one's place.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/result.h"

namespace plovrin::platform {

struct ProgramRun {
  int exitCode = 0;    // the program's exit code; 128 + the signal's number when a signal ended it
  std::string output;  // what it wrote to stdout and stderr, at most the bound given
};

// Runs the program at `path` with `arguments` (each passed as one argument, never through a shell),
// stdin empty, and collects its output up to `maxOutput` bytes (the rest is read and dropped, so
// the program is never stuck writing). A program still running after `limit` is killed and the run
// fails with "<path> did not finish within N s"; one that cannot be started fails with the
// system's reason. A cancelled context kills it too, and the run fails as cancelled.
Result<ProgramRun> runProgram(const Context& ctx, const std::string& path,
                              const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                              std::size_t maxOutput);

// runProgram's shape, for callers that let tests stand in for it.
using ProgramRunner = std::function<Result<ProgramRun>(
    const Context&, const std::string& path, const std::vector<std::string>& arguments,
    std::chrono::milliseconds limit, std::size_t maxOutput)>;

}  // namespace plovrin::platform
