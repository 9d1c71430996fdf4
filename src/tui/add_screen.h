// Quick add: a new topic in two short steps. Pick the category (skipped when opened from one),
// type the name, and the rate screen takes over: it adds the topic, rated or not, and opens it.
#pragma once

#include <optional>

#include "api/library_records.h"
#include "tui/screen.h"

namespace plovrin::tui {

// Starts on the name when given a category, else on the list of categories to pick from.
ScreenPtr newAddScreen(std::optional<api::Category> category = std::nullopt);

}  // namespace plovrin::tui
