// The printing of an activity feed, the user's own or a space's: its cursor pages followed as the
// paging flags ask, then a table of dates and activities and the cursor to go on from.
#pragma once

#include <functional>
#include <string>

#include "api/activity_records.h"
#include "frame/paging.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

class Output;

// One page of a feed: a page size (0: the service's) and a cursor (empty: the first page).
using feedFetcher = std::function<Result<api::Feed>(const Context&, int size, const std::string& cursor)>;

// --json: the feed {"entries": [...], "nextCursor": ...}; otherwise the DATE and ACTIVITY table
// ("Nothing here." when empty) and the "More: --cursor" hint when there is more.
Status printFeed(Output& out, const Context& ctx, const paging& flags, const feedFetcher& fetch);

}  // namespace plovrin
