#include "tui/rate_screen.h"

namespace plovrin::tui {

ScreenPtr newRateScreen(std::optional<double>, RateTarget) { return nullptr; }

}  // namespace plovrin::tui
