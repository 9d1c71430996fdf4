// The last check of a downloaded program before it takes the running one's place: it is run, with
// `--version` and nothing else, and must say it is the plovrin the release list promised. A file that
// passes every header check can still fail to start here (a library it needs is missing, a system
// too old for it), and an installed program that cannot start would leave the user without one.
#pragma once

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::update {

// How long the new program has to answer: a cold start under a loaded system, far beyond a
// working program's few milliseconds.
inline constexpr std::chrono::seconds kVersionCheckLimit{20};

// Runs `path --version` through `run`. Fails with "the new plovrin does not run here: <reason>"
// when it cannot be started, ends with an exit code other than 0 or takes longer than the limit,
// and with "the new program does not say it is plovrin <version> (it says "<first line>")" when
// its first line is anything else. A cancelled context is passed on as it is.
Status checkProgramRuns(const Context& ctx, const std::string& path, std::string_view version,
                        const platform::ProgramRunner& run);

}  // namespace plovrin::update
