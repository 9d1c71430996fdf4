// The collections screen: the user's collections, page by page, each with its number of topics
// and whether rules fill it. Loaded once when opened: nothing done elsewhere changes it.
#pragma once

#include "api/collections.h"
#include "tui/pager.h"
#include "tui/screen.h"

namespace plovrin::tui {

class CollectionsScreen : public Screen {
 public:
  std::vector<Binding> keys() const override { return {kKeyOpen}; }
  term::Cmd load(const Env& env) override;
  std::string title() const override { return "Collections"; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  Pager<api::Collection> list_{[](const Context& ctx, api::Client& client, int page) {
    return api::Collections(client, ctx, api::ListQuery{.Page = page});
  }};
};

ScreenPtr newCollectionsScreen();

}  // namespace plovrin::tui
