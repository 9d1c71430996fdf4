#include "tui/collections_screen.h"

#include <fmt/format.h>

#include "api/collections.h"
#include "tui/collection_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newCollectionsScreen() { return std::make_shared<CollectionsScreen>(); }

term::Cmd CollectionsScreen::fetchPage(const Env& env, int page) {
  return env.fetch(
      id(),
      [page](const Context& ctx, api::Client& client) {
        return api::Collections(client, ctx, api::ListQuery{.Page = page});
      },
      list_.request());
}

term::Cmd CollectionsScreen::load(const Env& env) { return fetchPage(env, list_.start()); }

term::Cmd CollectionsScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  const auto moved = list_.navigate(msg);
  if (moved.more) return fetchPage(env, list_.nextPage());
  if (moved.handled) return nullptr;
  if (keyOpen.matches(msg)) {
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
