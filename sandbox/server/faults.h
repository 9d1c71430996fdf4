// Faults on purpose, for testing how a client copes with a failing service: --faults PLAN makes
// a share of the requests fail. The plan is a comma-separated list of key=value:
//
//   seed=N            the seed of the choice (a whole number; default 1)
//   drop=RATE         close the connection without a reply, before handling
//   delay=RATE:TIME   wait TIME (such as 200ms or 2s, at most 60s) before handling
//   error=RATE        answer 503 with an error message, before handling
//   truncate=RATE     handle and commit, then send the reply's headers and half of its body
//   sign-in=on        let faults touch sign-in (/oauth/...) and the approval page (/device) too
//
// A RATE is a share from 0 to 1 (0.1: one request in ten); the rates add up to at most 1.
// Faults before handling leave the data as it was; a truncated reply comes after the change was
// committed, as when a connection breaks on the way back. The choice is made per request that
// faults may touch, by its number in the order they arrive: the same seed gives the same faults
// to the same sequence of requests, run after run.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/result.h"

namespace plovrin::sandbox {

enum class Fault { none, drop, delay, error, truncate };

struct FaultPlan {
  uint64_t seed = 1;
  double drop = 0;
  double delay = 0;
  int64_t delayMilliseconds = 0;
  double error = 0;
  double truncate = 0;
  bool signIn = false;

  bool any() const { return drop > 0 || delay > 0 || error > 0 || truncate > 0; }
};

Result<FaultPlan> parseFaults(std::string_view text);

// Whether faults may touch a request for this path: every path but sign-in's and the approval
// page's, unless the plan asks for those too.
bool faultsApplyTo(const FaultPlan& plan, std::string_view path);

// The fault for the request numbered `n` (from 0) among those that faults may touch.
Fault chooseFault(const FaultPlan& plan, uint64_t n);

}  // namespace plovrin::sandbox
