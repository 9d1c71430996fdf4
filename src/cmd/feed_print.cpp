/*
 * Follows a feed's pages through whatever fetcher the caller passes, then hands the gathered
 * entries to the output as JSON or as a table. The fetcher alone decides whose feed it is.
 */
#include "cmd/feed_print.h"

#include "frame/output.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {

Status printFeed(Output& out, const Context& ctx, const paging& flags, const feedFetcher& fetch) {
  PLOVRIN_TRY(
      auto got,
      cursorPages(
          ctx, flags,
          [&](const Context& c, int size,
              const std::string& cursor) -> Result<api::CursorPage<api::FeedEntry>> {
            PLOVRIN_TRY(auto feed, fetch(c, size, cursor));
            return api::CursorPage<api::FeedEntry>{std::move(feed.Entries), std::move(feed.NextCursor)};
          }));
  // Put back into a Feed so that several gathered pages print as one, with the cursor left after
  // the last.
  api::Feed feed{std::move(got.Items), std::move(got.Next)};
  return out.emit(toJSON(feed), {}, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(feed.Entries.size());
    for (const auto& entry : feed.Entries) {
      // Ten characters keep the date: "2026-12-01T10:00:00Z" gives "2026-12-01".
      rows.push_back({std::string(firstChars(entry.OccurredAt, 10)), ui::oneLine({entry.Message})});
    }
    PLOVRIN_CHECK(out.table({"DATE", "ACTIVITY"}, rows, 0, 0, 0));
    out.printCursorHint(feed.NextCursor);
    return ok();
  });
}

}  // namespace plovrin
