// Today as people write it in a rating: the local calendar date, not the UTC one, so that a
// rating made late in the evening carries the day the user saw on the wall.
#pragma once

#include <chrono>
#include <string>

namespace plovrin::ui {

// The local calendar date at `now`, as YYYY-MM-DD.
std::string localDate(std::chrono::system_clock::time_point now);

}  // namespace plovrin::ui
