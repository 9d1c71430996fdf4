// The Windows build has no libjq to run --jq with.
#include "frame/jq_filter.h"

namespace plovrin {

Result<std::unique_ptr<JqFilter>> compileJqFilter(const std::string&, const Context&, const JqLimits&) {
  return exitError(ExitCode::usage,
                   Error("--jq is not available in this build of plovrin; pipe --json into jq instead"));
}

}  // namespace plovrin
