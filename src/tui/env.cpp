/*
 * Turns the terminal's size into list dimensions, and the clock into a date.
 */
#include "tui/env.h"

#include <algorithm>

#include "ui/local_date.h"

namespace plovrin::tui {

int Env::nameWidth() const {
  if (width <= 0) return 32;
  // A width of 50 gives 26; 30 gives 6, raised to 12; 80 gives 56, cut to 32.
  return std::clamp(width - 24, 12, 32);
}

int Env::rows() const {
  if (height <= 0) return 15;
  return std::max(height - 9, 2);
}

// An unset clock hook falls back to the system clock.
std::string Env::today() const { return ui::localDate(now ? now() : std::chrono::system_clock::now()); }

}  // namespace plovrin::tui
