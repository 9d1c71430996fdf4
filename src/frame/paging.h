// Paging of list commands: the page flags (--page or --cursor, --limit, --all), their check, and
// the ways of following pages, by page number (pages) and by cursor (cursorPages), which gather
// every item in memory, so the output prints one table, one JSON array or one id per line across
// all the pages followed; and by page number item by item as the replies arrive (eachPage), for
// lists too long to hold (frame/output_stream.h prints them).
//
//   paging flags;                       // a member of the command's options
//   listFlags(cmd, query, flags);       // --search, --page, --limit, --all
//   ...in run: PLOVRIN_CHECK(app.ready(cmd, flags));
//   auto got = pages(ctx, flags, [&](const Context& c, int page) {
//     auto q = query; q.Page = page; return Categories(client, c, q);
//   });
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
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
inline constexpr int kMaxCursorPageSize = 50;
inline int cursorPageSize(int limit) {
  if (limit <= 0) return 0;
  return limit > kMaxCursorPageSize ? kMaxCursorPageSize : limit;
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

// Follows numbered pages as pages() does, handing each item to `each` instead of gathering them:
// fetch(ctx, page, take) sends the request for that page, gives each item of its reply to `take` as
// it is decoded (api::eachItem) and returns the reply's api::Page. The items of the first reply go on
// as they arrive; those of a following one once that reply is whole and its page number checked, so
// that a service that answers with the same page again has none of it printed. `pageDone` runs after
// each page's items. Items past --limit are read but not handed on. Gives the last reply's page
// information; the first failure ends it.
template <class T, class Fetch>
Result<api::Page> eachPage(const Context& ctx, const paging& flags, Fetch&& fetch,
                           const std::function<Status(T&)>& each, const std::function<Status()>& pageDone) {
  const std::size_t limit =
      flags.limit > 0 ? static_cast<std::size_t>(flags.limit) : std::numeric_limits<std::size_t>::max();
  std::size_t handed = 0;
  api::Page last;
  std::vector<T> held;  // a following page's items, until its page number is checked
  int page = flags.page;
  for (bool following = false;; following = true) {
    held.clear();
    std::size_t read = 0;
    const api::EachItem<T> take = [&](T& item) -> Status {
      ++read;
      if (following) {
        held.push_back(std::move(item));
        return ok();
      }
      if (handed == limit) return ok();
      ++handed;
      return each(item);
    };
    PLOVRIN_TRY(api::Page reply, fetch(ctx, page, take));
    // A service that answers every page with the same one would be followed for ever.
    if (following && reply.Current != page) return paging_detail::notAdvancing(reply.Current, page);
    for (T& item : held) {
      if (handed == limit) break;
      ++handed;
      PLOVRIN_CHECK(each(item));
    }
    PLOVRIN_CHECK(pageDone());
    last = reply;
    const bool enough = !flags.all && (flags.limit <= 0 || handed >= limit);
    if (enough || reply.Current >= reply.Last || read == 0) break;
    page = page < 1 ? 2 : page + 1;
  }
  return last;
}

}  // namespace plovrin
