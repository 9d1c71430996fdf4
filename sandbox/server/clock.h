// Time as the sandbox keeps it: whole seconds since the epoch, read from a Clock that tests
// replace, so that expiry of tokens and device codes can be tested without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plovrin::sandbox {

using Clock = std::function<int64_t()>;

// The machine's clock.
Clock systemClock();

// "2026-05-01T20:15:00Z" (UTC).
std::string isoTime(int64_t seconds);

// "2026-05-01" (UTC).
std::string dateOf(int64_t seconds);

}  // namespace plovrin::sandbox
