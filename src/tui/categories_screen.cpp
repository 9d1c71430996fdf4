#include "tui/categories_screen.h"

#include <fmt/format.h>

#include "api/library.h"
#include "tui/add_screen.h"
#include "tui/search_screen.h"
#include "tui/topics_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newCategoriesScreen() { return std::make_shared<CategoriesScreen>(); }

term::Cmd CategoriesScreen::fetchPage(const Env& env, int page) {
  return env.fetch(
      id(),
      [page](const Context& ctx, api::Client& client) {
        return api::Categories(client, ctx, api::ListQuery{.Page = page});
      },
      list_.request());
}

term::Cmd CategoriesScreen::load(const Env& env) { return fetchPage(env, list_.start()); }

term::Cmd CategoriesScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  const auto moved = list_.navigate(msg);
  if (moved.more) return fetchPage(env, list_.nextPage());
  if (moved.handled) return nullptr;
  if (keySearch.matches(msg)) return push(newSearchScreen());
  if (keyAdd.matches(msg)) {
    const api::Category* category = list_.current();
    return push(category ? newAddScreen(*category) : newAddScreen());
  }
  if (keyOpen.matches(msg)) {
    if (const api::Category* category = list_.current()) return push(newTopicsScreen(*category));
  }
  return nullptr;
}

std::string CategoriesScreen::view(const Env& env) const {
  return list_.render(env, "No categories yet. Create one on the web.",
                      [&env](const api::Category& category) {
                        return columns(shownLine(category.Name), static_cast<std::size_t>(env.nameWidth())) +
                               env.styles.muted(fmt::format("{} topics", category.TopicsCount));
                      });
}

}  // namespace plovrin::tui
