// The search screen: one line of text searched across the whole library, the hits listed below
// it. A topic, category or collection opens its screen; spaces and people are only named, as
// things to see on the web. Only the answer to the latest search is shown: an earlier one that
// arrives late is dropped.
#pragma once

#include "api/search_records.h"
#include "tui/screen.h"

namespace plovrin::tui {

ScreenPtr newSearchScreen();

// The command that opens a search hit.
term::Cmd openResult(const api::SearchResult& result);

}  // namespace plovrin::tui
