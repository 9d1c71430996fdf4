/*
 * Searches for typed text and opens the result chosen. The focus is either in the input or in the
 * list, as inResults_ tells, and update() sends keys accordingly. Submitting starts a numbered
 * fetch; its Done comes back through update() to answer(), which refills the list that view()
 * draws. Choosing a row returns a command from openResult(), so this screen stays on the stack
 * below the one opened.
 */
#include "tui/search_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "api/search.h"
#include "support/unicode.h"
#include "tui/collection_screen.h"
#include "tui/layout.h"
#include "tui/term/text_input.h"
#include "tui/topic_screen.h"
#include "tui/topics_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

namespace {

class SearchScreen : public Screen {
 public:
  SearchScreen() { input_.focus(); }

  std::vector<Binding> keys() const override { return {kKeySubmit, kKeyResults}; }
  term::Cmd load(const Env&) override { return nullptr; }
  std::string title() const override { return "Search"; }
  // In the list q and ? are left to the shell again.
  bool typing() const override { return !inResults_; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  term::Cmd inputKey(const Env& env, const term::Msg& msg);
  term::Cmd resultKey(const term::Msg& msg);
  void answer(const Done& done);
  std::string row(const Env& env, const api::SearchResult& result) const;

  term::TextInput input_{"a topic, category, collection, space or person"};
  std::vector<api::SearchResult> results_;
  int cursor_ = 0;
  bool inResults_ = false;
  bool searched_ = false;
  bool busy_ = false;
  std::uint64_t latest_ = 0;  // the search whose answer counts
};

term::Cmd SearchScreen::update(const Env& env, const term::Msg& msg) {
  // Checked before the focus, as an answer can arrive while the user is in either place.
  if (const auto* done = msg.as<Done>()) {
    answer(*done);
    return nullptr;
  }
  if (inResults_) return resultKey(msg);
  return inputKey(env, msg);
}

term::Cmd SearchScreen::inputKey(const Env& env, const term::Msg& msg) {
  if (kKeySubmit.matches(msg)) {
    const std::string query(trimSpace(input_.value()));
    if (query.empty()) return nullptr;
    busy_ = true;
    // A new number makes earlier searches stale: after two submits latest_ is 2, and the answer to
    // 1 is dropped without ending the busy state.
    return env.fetch(
        id(),
        [query](const Context& ctx, api::Client& client) { return api::Search(client, ctx, query, ""); },
        ++latest_);
  }
  // With no results the key falls through to the input, so the focus can't enter an empty list.
  if (kKeyResults.matches(msg) && !results_.empty()) {
    inResults_ = true;
    input_.blur();
    return nullptr;
  }
  input_.update(msg);
  return nullptr;
}

term::Cmd SearchScreen::resultKey(const term::Msg& msg) {
  if (kKeyUp.matches(msg)) {
    // Up from the first row leads back to the input.
    if (cursor_ == 0) {
      inResults_ = false;
      input_.focus();
    } else {
      --cursor_;
    }
  } else if (kKeyDown.matches(msg)) {
    // Stops at the last row. The outer max matters when a late answer empties the list while it
    // has the focus: size less one is then -1, and the cursor must stay at 0.
    cursor_ = std::max(std::min(cursor_ + 1, static_cast<int>(results_.size()) - 1), 0);
  } else if (kKeyOpen.matches(msg) && cursor_ < static_cast<int>(results_.size())) {
    return openResult(results_[static_cast<std::size_t>(cursor_)]);
  }
  return nullptr;
}

void SearchScreen::answer(const Done& done) {
  // Several searches may be under way; only the latest one's answer is shown.
  if (done.request != latest_) return;
  // Cleared before the value is looked at, so that a failed search ends the busy state too.
  busy_ = false;
  const auto* found = std::any_cast<std::vector<api::SearchResult>>(&done.value);
  if (!found) return;  // failed: the old results stay, the error is on the status line
  results_.clear();
  // Entries of type "command" are left out; a reply holding nothing else shows as "Nothing found."
  std::copy_if(found->begin(), found->end(), std::back_inserter(results_),
               [](const api::SearchResult& result) { return result.Type != "command"; });
  // The old position could lie past the end of the new list.
  cursor_ = 0;
  searched_ = true;
}

std::string SearchScreen::row(const Env& env, const api::SearchResult& result) const {
  std::string out = columns(shownLine(result.Name), static_cast<std::size_t>(env.nameWidth()));
  if (result.Type == "topic") {
    out += boxes(env, result.Score, 1, result.ScaleMax);
  } else {
    out += env.styles.muted(columns(shownLine(result.Type), 11));
  }
  if (!result.Detail.empty()) out += "  " + env.styles.muted(shownLine(result.Detail));
  return out;
}

std::string SearchScreen::view(const Env& env) const {
  const std::string out = "/ " + input_.view() + "\n";
  // Hides the old results without dropping them; they show again if the search fails.
  if (busy_) return out + "\n" + env.styles.muted("Searching…");
  if (searched_ && results_.empty()) return out + "\n" + env.styles.muted("Nothing found.");
  if (results_.empty()) return out;
  std::vector<std::string> rows;
  rows.reserve(results_.size());
  for (const api::SearchResult& result : results_) rows.push_back(row(env, result));
  // While the input has the focus, -1 matches no row, so none is marked.
  return out + "\n" + window(env, rows, inResults_ ? cursor_ : -1);
}

}  // namespace

ScreenPtr newSearchScreen() { return std::make_shared<SearchScreen>(); }

term::Cmd openResult(const api::SearchResult& result) {
  if (result.Type == "topic") return push(newTopicScreen(result.CategoryID, result.ID, result.Name));
  if (result.Type == "category") {
    // Only the id and name are known from a result; the other fields keep their defaults.
    api::Category category;
    category.ID = result.ID;
    category.Name = result.Name;
    return push(newTopicsScreen(std::move(category)));
  }
  if (result.Type == "collection") return push(newCollectionScreen(result.ID, result.Name));
  return say(
      fmt::format("Open {} on the web to see this {}.", shownLine(result.Name), shownLine(result.Type)));
}

}  // namespace plovrin::tui
