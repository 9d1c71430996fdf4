// Paging of list commands: the page flags (--page or --cursor, --limit, --all), their check, and
// the two ways of following pages, by page number (pages) and by cursor (cursorPages). Both
// gather every item in memory, so the output prints one table, one JSON array or one id per line
// across all the pages followed.
//
//   paging flags;                       // a member of the command's options
//   listFlags(cmd, query, flags);       // --search, --page, --limit, --all
//   ...in run: PLOVRIN_CHECK(app.ready(cmd, flags));
//   auto got = pages(ctx, flags, [&](const Context& c, int page) {
//     auto q = query; q.Page = page; return Categories(client, c, q);
//   });
#pragma once

#include <cstddef>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/lists.h"
#include "cli/command.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

// The values of a list command's page flags.
struct paging {
  int page = 0;        // --page: 0 is the first page
  int limit = 0;       // --limit: 0 is one page
  bool all = false;    // --all
  std::string cursor;  // --cursor

  // Adds --cursor (cursor mode) or -p/--page (numbered mode), then -n/--limit and --all.
  void registerFlags(cli::Command& command, bool cursorMode);
  // Usage errors (exit 2): a --limit given below 1, a page below 0, --all with a limit.
  Status check(const cli::Command& command) const;
};

// -s/--search bound to query.Search, and the numbered page flags.
void listFlags(cli::Command& command, api::ListQuery& query, paging& flags);

namespace paging_detail {
template <class R>
struct resultValue;
template <class T>
struct resultValue<Result<T>> {
  using type = T;
};
template <class Fetch, class... Args>
using fetched = typename resultValue<std::invoke_result_t<Fetch&, Args...>>::type;

// Keeps the first `limit` items when a limit is set.
template <class T>
void cut(std::vector<T>& items, int limit) {
  if (limit > 0 && items.size() > static_cast<std::size_t>(limit)) {
    items.erase(items.begin() + limit, items.end());
  }
}

// The errors of a page loop that would not end.
Error notAdvancing(int sent, int asked);
Error cursorCycle(const std::string& cursor);

// The page size asked for in cursor mode: the limit, at most 50; 0 (the service's default)
// without a limit.
inline constexpr int maxCursorPageSize = 50;
inline int cursorPageSize(int limit) {
  if (limit <= 0) return 0;
  return limit > maxCursorPageSize ? maxCursorPageSize : limit;
}
}  // namespace paging_detail

// Follows numbered pages from flags.page as --limit and --all ask; fetch(ctx, page) returns a
// Result<api::List<T>>. Gives the gathered items and the last reply's page information; a failed
// request ends it with that error.
template <class Fetch>
Result<paging_detail::fetched<Fetch, const Context&, int>> pages(const Context& ctx, const paging& flags,
                                                                 Fetch&& fetch) {
  using ListType = paging_detail::fetched<Fetch, const Context&, int>;
  ListType gathered;
  int page = flags.page;
  for (bool following = false;; following = true) {
    PLOVRIN_TRY(auto reply, fetch(ctx, page));
    // A service that answers every page with the same one would be followed for ever.
    if (following && reply.Page.Current != page) {
      return paging_detail::notAdvancing(reply.Page.Current, page);
    }
    auto& items = reply.Items;
    const bool empty = items.empty();
    gathered.Items.insert(gathered.Items.end(), std::make_move_iterator(items.begin()),
                          std::make_move_iterator(items.end()));
    gathered.Page = reply.Page;
    const bool enough =
        !flags.all && (flags.limit <= 0 || gathered.Items.size() >= static_cast<std::size_t>(flags.limit));
    if (enough || reply.Page.Current >= reply.Page.Last || empty) break;
    page = page < 1 ? 2 : page + 1;
  }
  paging_detail::cut(gathered.Items, flags.limit);
  return gathered;
}

// Follows cursor pages from flags.cursor as --limit and --all ask; fetch(ctx, size, cursor)
// returns a Result<api::CursorPage<T>>, size 0 meaning the service's default. Gives the gathered
// items and the last reply's next cursor; a failed request ends it with that error.
template <class Fetch>
Result<paging_detail::fetched<Fetch, const Context&, int, const std::string&>> cursorPages(
    const Context& ctx, const paging& flags, Fetch&& fetch) {
  using PageType = paging_detail::fetched<Fetch, const Context&, int, const std::string&>;
  PageType gathered;
  const int size = paging_detail::cursorPageSize(flags.limit);
  std::string cursor = flags.cursor;
  // Every cursor asked with: a service that leads back to one would be followed for ever.
  std::set<std::string> asked;
  while (true) {
    asked.insert(cursor);
    PLOVRIN_TRY(auto reply, fetch(ctx, size, static_cast<const std::string&>(cursor)));
    auto& items = reply.Items;
    const bool empty = items.empty();
    gathered.Items.insert(gathered.Items.end(), std::make_move_iterator(items.begin()),
                          std::make_move_iterator(items.end()));
    gathered.Next = std::move(reply.Next);
    const bool enough =
        !flags.all && (flags.limit <= 0 || gathered.Items.size() >= static_cast<std::size_t>(flags.limit));
    // Handing back the cursor it was asked with is how some services say "no more".
    if (enough || gathered.Next.empty() || gathered.Next == cursor || empty) break;
    if (asked.contains(gathered.Next)) return paging_detail::cursorCycle(gathered.Next);
    cursor = gathered.Next;
  }
  paging_detail::cut(gathered.Items, flags.limit);
  return gathered;
}

}  // namespace plovrin
