/*
 * Formats a time point as a local date; tm counts years from 1900 and months from 0, hence the
 * additions.
 */
#include "ui/local_date.h"

#include <fmt/format.h>

#include <ctime>

namespace plovrin::ui {

std::string localDate(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace plovrin::ui
