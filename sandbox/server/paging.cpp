/*
 * Reads the paging, sorting and search values of a list query and writes the page details of the
 * reply. A handler first gets a checked request from the query, then passes it with the total
 * count to one of the two reply builders. A bad value comes back as a field error naming the
 * parameter, so later code can rely on pages and sizes being in range.
 */
#include "sandbox/server/paging.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "sandbox/library/rules.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A page number or a page size as a query gives it.
std::optional<int> queryNumber(const std::string& text) {
  int value = 0;
  // Accepts the text only when the number uses all of it: "12x" stops early, "" and " 5" have no
  // number at the start, and a value too large for int sets ec. A minus sign does parse, so
  // callers check the lower limit themselves.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The default is returned as it is, without the range check that a given value goes through.
Result<int> perPageOf(const Call& call, int defaultPerPage) {
  auto text = call.queryValue("per_page");
  if (!text) return defaultPerPage;
  auto value = queryNumber(*text);
  if (!value || *value < 1 || *value > 100) {
    return fieldError("per_page", "The per page must be a whole number from 1 to 100.");
  }
  return *value;
}

size_t lastPage(const PageRequest& page, size_t total) {
  size_t per = static_cast<size_t>(page.perPage);
  // Rounds up: 300 entries at 20 a page give 319 / 20 = 15 pages, and 301 give 16. An empty list
  // still has page 1. The size must not be 0, which perPageOf rules out for queries.
  return total == 0 ? 1 : (total + per - 1) / per;
}

}  // namespace

Result<PageRequest> pageRequest(const Call& call, int defaultPerPage) {
  PageRequest request;
  PLOVRIN_TRY(auto per, perPageOf(call, defaultPerPage));
  request.perPage = per;
  if (auto text = call.queryValue("page")) {
    auto value = queryNumber(*text);
    // There is no upper limit here; a page past the end is not an error, and pageOf gives an empty
    // list for it.
    if (!value || *value < 1) return fieldError("page", "The page must be a whole number of 1 or more.");
    request.page = *value;
  }
  return request;
}

JSON pagination(const PageRequest& page, size_t total) {
  return JSON{{"currentPage", page.page},
              {"lastPage", lastPage(page, total)},
              {"perPage", page.perPage},
              {"total", total}};
}

JSON pageMeta(const PageRequest& page, size_t total) {
  return JSON{{"current_page", page.page},
              {"last_page", lastPage(page, total)},
              {"per_page", page.perPage},
              {"total", total},
              {"nextCursor", nullptr}};
}

Result<Order> listOrder(const Call& call, const std::vector<SortKey>& keys) {
  // Starts from the first key, so the list of keys must not be empty.
  Order order{std::string(keys.front().name), keys.front().descendingFirst};
  if (auto sort = call.queryValue("sort"); sort && !sort->empty()) {
    auto found = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.name == *sort; });
    if (found == keys.end()) {
      Words names;
      for (const auto& k : keys) names.push_back(k.name);
      return fieldError("sort", fmt::format("The sort must be {}.", listed(names)));
    }
    // Takes the natural direction of the chosen key, replacing that of the first one. This has to
    // come before "direction" is read, or it would undo an explicit choice.
    order = Order{*sort, found->descendingFirst};
  }
  if (auto direction = call.queryValue("direction"); direction && !direction->empty()) {
    if (*direction != "asc" && *direction != "desc") {
      return fieldError("direction", "The direction must be asc or desc.");
    }
    order.descending = *direction == "desc";
  }
  return order;
}

std::string searchOf(const Call& call) { return trimmed(call.queryValue("search").value_or("")); }

Result<CursorRequest> cursorRequest(const Call& call) {
  CursorRequest request;
  PLOVRIN_TRY(auto per, perPageOf(call, 20));
  request.perPage = per;
  if (auto cursor = call.queryValue("cursor"); cursor && !cursor->empty()) {
    auto after = decodeCursor(*cursor);
    if (!after) return fieldError("cursor", "The cursor is not one this list gave.");
    // Left empty when no cursor is given, which means starting at the beginning of the timeline.
    request.after = after;
  }
  return request;
}

}  // namespace plovrin::sandbox
