// A list that comes from the service page by page: the items loaded so far, the cursor, and
// whether a page is on its way. Given how to read a page, the pager asks for its pages itself
// (load(), and move() at the end of the list); its screen hands each Done back to take().
//
// Every page asked for gets a new request number, and take() accepts only the answer to the
// latest one: a page asked for before a start() (a reload) that answers after it is dropped
// instead of being appended to the fresh list.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/lists.h"
#include "tui/env.h"
#include "tui/keys.h"
#include "tui/layout.h"

namespace plovrin::tui {

// Reads page `page` (from 1) of a list.
template <class T>
using PageReader = std::function<Result<api::List<T>>(const Context&, api::Client&, int page)>;

template <class T>
class Pager {
 public:
  Pager() = default;
  explicit Pager(PageReader<T> read) : read_(std::move(read)) {}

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
    if (kKeyUp.matches(msg)) {
      cursor = std::max(cursor - 1, 0);
    } else if (kKeyDown.matches(msg)) {
      cursor = std::max(std::min(cursor + 1, static_cast<int>(items.size()) - 1), 0);
    } else {
      return {};
    }
    const bool atEnd = !items.empty() && cursor == static_cast<int>(items.size()) - 1;
    return {true, !loading && page.HasMore() && atEnd};
  }

  // Starts afresh and asks for the first page, answered to the screen `to`.
  term::Cmd load(const Env& env, ScreenID to) { return fetch(env, to, start()); }

  // The cursor keys: nothing when the message is not one, else the command that follows (the next
  // page's fetch when the cursor reached the end of what is loaded, or none).
  std::optional<term::Cmd> move(const Env& env, ScreenID to, const term::Msg& msg) {
    const Moved moved = navigate(msg);
    if (!moved.handled) return std::nullopt;
    if (moved.more) return fetch(env, to, nextPage());
    return term::Cmd();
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
  term::Cmd fetch(const Env& env, ScreenID to, int number) const {
    return env.fetch(
        to,
        [read = read_, number](const Context& ctx, api::Client& client) { return read(ctx, client, number); },
        request_);
  }

  PageReader<T> read_;
  std::uint64_t request_ = 0;
};

}  // namespace plovrin::tui
