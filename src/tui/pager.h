// A list that comes from the service page by page: the items loaded so far, the cursor, and
// whether a page is on its way. The pager does not fetch; its screen fetches the page number it
// gives, passing request() along, and hands the Done back to take().
//
// Every page asked for gets a new request number, and take() accepts only the answer to the
// latest one: a page asked for before a start() (a reload) that answers after it is dropped
// instead of being appended to the fresh list.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/lists.h"
#include "tui/env.h"
#include "tui/keys.h"
#include "tui/layout.h"

namespace plovrin::tui {

template <class T>
class Pager {
 public:
  struct Moved {
    bool handled = false;
    bool more = false;  // the cursor reached the last loaded item and there are pages after it
  };

  std::vector<T> items;
  api::Page page;
  int cursor = 0;
  bool loading = false;
  bool loaded = false;
  bool failed = false;

  // Empties the list for a fresh first page; the cursor keeps its row number. Gives the page to
  // fetch: 1.
  int start() {
    items.clear();
    page = {};
    loading = true;
    loaded = false;
    failed = false;
    ++request_;
    return 1;
  }

  // The number of the page after the current one.
  int nextPage() {
    loading = true;
    ++request_;
    return page.Current + 1;
  }

  // The number that the fetch of the page just asked for carries.
  std::uint64_t request() const { return request_; }

  const T* current() const {
    if (cursor < 0 || cursor >= static_cast<int>(items.size())) return nullptr;
    return &items[static_cast<std::size_t>(cursor)];
  }

  Moved navigate(const term::Msg& msg) {
    if (keyUp.matches(msg)) {
      cursor = std::max(cursor - 1, 0);
    } else if (keyDown.matches(msg)) {
      cursor = std::max(std::min(cursor + 1, static_cast<int>(items.size()) - 1), 0);
    } else {
      return {};
    }
    const bool atEnd = !items.empty() && cursor == static_cast<int>(items.size()) - 1;
    return {true, !loading && page.HasMore() && atEnd};
  }

  // Takes the answer of a page fetch whose value is an api::List<T>. False when the answer
  // belongs to a request that was overtaken, which then changes nothing.
  bool take(const Done& done) {
    if (done.request != request_) return false;
    loading = false;
    if (done.err) {
      // A later page that failed keeps the rows: moving down at the end asks again.
      if (!loaded) failed = true;
      return true;
    }
    const auto* list = std::any_cast<api::List<T>>(&done.value);
    if (!list) return true;
    items.insert(items.end(), list->Items.begin(), list->Items.end());
    page = list->Page;
    loaded = true;
    if (cursor >= static_cast<int>(items.size())) cursor = std::max(static_cast<int>(items.size()) - 1, 0);
    return true;
  }

  std::string render(const Env& env, std::string_view emptyText,
                     const std::function<std::string(const T&)>& row) const {
    if (!loaded) return loadingOrFailed(env, failed);
    if (items.empty()) return env.styles.muted(emptyText);
    std::string out = window(env, items.size(), cursor, [&](std::size_t i) { return row(items[i]); });
    if (loading) {
      out += "\n" + env.styles.muted("  Loading more…");
    } else if (page.HasMore()) {
      out +=
          "\n" + env.styles.muted("  " + std::to_string(items.size()) + " of " + std::to_string(page.Total));
    }
    return out;
  }

 private:
  std::uint64_t request_ = 0;
};

}  // namespace plovrin::tui
