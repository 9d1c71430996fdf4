// The rate screen: a new rating from the keyboard. Arrows fill the score boxes by the scale's
// step, home and end jump to its ends, digits type an exact score, tab moves to an optional note
// and enter saves a rating dated today. When the topic does not exist yet (quick add), saving
// adds it, rated or not, and the new topic's screen takes this one's place.
#pragma once

#include <optional>
#include <string>

#include "tui/screen.h"

namespace plovrin::tui {

// What is rated or added; fixed when the screen is made.
struct RateTarget {
  std::string category;  // the category id
  std::string topic;     // the topic id; empty when adding
  std::string name;      // the topic's name (when adding, the name typed)
  int min = 0;
  int max = 0;
  bool adding = false;     // the topic is added on save
  std::string visibility;  // when adding, the visibility the new topic gets
};

// A screen starting on the given score (none: the boxes empty).
ScreenPtr newRateScreen(std::optional<double> start, RateTarget target);

}  // namespace plovrin::tui
