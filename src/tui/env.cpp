#include "tui/env.h"

#include <algorithm>

namespace plovrin::tui {

int Env::nameWidth() const {
  if (width <= 0) return 32;
  return std::clamp(width - 24, 12, 32);
}

int Env::rows() const {
  if (height <= 0) return 15;
  return std::max(height - 9, 2);
}

}  // namespace plovrin::tui
