// The service's list queries: "page" and "per_page" for numbered pages (answered with
// "pagination", or with "meta" on the lists that use that form), "sort" and "direction" for
// the order, "search" for names that contain a text; "cursor" pages for timelines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct PageRequest {
  int page = 1;
  int perPage = 20;
};

// The page asked for (1 when none) and its size (per_page, 1 to 100).
Result<PageRequest> pageRequest(const Call& call, int defaultPerPage = 20);

// {"currentPage", "lastPage", "perPage", "total"}
JSON pagination(const PageRequest& page, size_t total);

// {"current_page", "last_page", "per_page", "total", "nextCursor": null}
JSON pageMeta(const PageRequest& page, size_t total);

template <class T>
std::vector<T> pageOf(std::vector<T> all, const PageRequest& page) {
  size_t from = static_cast<size_t>(page.page - 1) * static_cast<size_t>(page.perPage);
  if (from >= all.size()) return {};
  size_t to = std::min(all.size(), from + static_cast<size_t>(page.perPage));
  return std::vector<T>(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                        std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(to)));
}

struct SortKey {
  std::string_view name;
  bool descendingFirst;  // the natural direction: newest, highest, most first
};

struct Order {
  std::string sort;
  bool descending = false;
};

// The "sort" (one of the keys; the first key when not given) and "direction" (asc or desc;
// the key's natural direction when not given).
Result<Order> listOrder(const Call& call, const std::vector<SortKey>& keys);

// The "search" query, trimmed; "" when not given.
std::string searchOf(const Call& call);

// The "per_page" and "cursor" of a timeline: the row id to continue after, or none.
struct CursorRequest {
  int perPage = 20;
  std::optional<int64_t> after;
};
Result<CursorRequest> cursorRequest(const Call& call);

}  // namespace plovrin::sandbox
