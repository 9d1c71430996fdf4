/*
 * Shows the categories through a pager and leads on to the search, add and topics screens. load()
 * asks the pager for its command under this screen's id, the Done that answers it goes through
 * update() back into the pager, and view() draws what the pager then holds. A key is offered to
 * the pager first, and only one it does not take is tested against this screen's own bindings.
 */
#include "tui/categories_screen.h"

#include <fmt/format.h>

#include "api/library.h"
#include "tui/add_screen.h"
#include "tui/search_screen.h"
#include "tui/topics_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newCategoriesScreen() { return std::make_shared<CategoriesScreen>(); }

term::Cmd CategoriesScreen::load(const Env& env) { return list_.load(env, id()); }

term::Cmd CategoriesScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  if (auto moved = list_.move(env, id(), msg)) return *moved;
  if (kKeySearch.matches(msg)) return push(newSearchScreen());
  if (kKeyAdd.matches(msg)) {
    // current() can give null, so adding then starts without a category, while opening below does
    // nothing.
    const api::Category* category = list_.current();
    return push(category ? newAddScreen(*category) : newAddScreen());
  }
  if (kKeyOpen.matches(msg)) {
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
