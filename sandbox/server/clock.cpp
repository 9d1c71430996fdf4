/*
 * Reads the system clock in whole seconds and turns such seconds into UTC text, with dateOf
 * cutting its date out of isoTime's result.
 */
#include "sandbox/server/clock.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace plovrin::sandbox {

Clock systemClock() {
  return [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
}

namespace {

std::tm utc(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r fills the caller's own struct, so concurrent calls share no buffer.
  gmtime_r(&t, &parts);
  return parts;
}

}  // namespace

std::string isoTime(int64_t seconds) {
  std::tm t = utc(seconds);
  // tm_year counts from 1900 and tm_mon from 0.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                     t.tm_hour, t.tm_min, t.tm_sec);
}

std::string dateOf(int64_t seconds) { return isoTime(seconds).substr(0, 10); }

}  // namespace plovrin::sandbox
