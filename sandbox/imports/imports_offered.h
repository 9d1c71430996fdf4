// A sandbox started with --no-imports stands for a service without imports and Steam: their
// routes answer as if they were not there, so that the program's "switched off" message can
// be seen.
#pragma once

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

inline Status importsOffered(const Call& call) {
  if (call.settings.importsOff) return notFound("There is nothing at this address.");
  return ok();
}

}  // namespace plovrin::sandbox
