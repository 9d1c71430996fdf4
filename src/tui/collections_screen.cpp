/*
 * Lists the collections through a pager and opens the chosen one on a screen of its own. load()
 * gets its command from the pager, and update() hands the Done that answers it back to the pager,
 * which view() then draws from. Other messages that are not keys are ignored.
 */
#include "tui/collections_screen.h"

#include <fmt/format.h>

#include "api/collections.h"
#include "tui/collection_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newCollectionsScreen() { return std::make_shared<CollectionsScreen>(); }

term::Cmd CollectionsScreen::load(const Env& env) { return list_.load(env, id()); }

term::Cmd CollectionsScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  // A result here means that the pager used the key, so its command is returned and the open
  // binding is not tried.
  if (auto moved = list_.move(env, id(), msg)) return *moved;
  if (kKeyOpen.matches(msg)) {
    const api::Collection* collection = list_.current();
    // Without an id the route would name the list itself.
    if (collection && !collection->ID.empty()) {
      return push(newCollectionScreen(collection->ID, collection->Name));
    }
  }
  return nullptr;
}

std::string CollectionsScreen::view(const Env& env) const {
  return list_.render(
      env, "No collections yet. Make one on the web.", [&env](const api::Collection& collection) {
        return columns(shownLine(collection.Name), static_cast<std::size_t>(env.nameWidth())) +
               env.styles.muted(
                   fmt::format("{} topics{}", collection.TopicsCount, collection.IsSmart ? ", smart" : ""));
      });
}

}  // namespace plovrin::tui
