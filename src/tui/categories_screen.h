// The Library screen: the user's categories, page by page, each with its number of topics.
#pragma once

#include "api/library.h"
#include "tui/pager.h"
#include "tui/screen.h"

namespace plovrin::tui {

class CategoriesScreen : public Screen, public Reloader {
 public:
  std::vector<Binding> keys() const override { return {kKeyOpen, kKeyAdd, kKeySearch}; }
  term::Cmd load(const Env& env) override;
  term::Cmd reload(const Env& env) override { return load(env); }
  std::string title() const override { return "Library"; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  Pager<api::Category> list_{[](const Context& ctx, api::Client& client, int page) {
    return api::Categories(client, ctx, api::ListQuery{.Page = page});
  }};
};

ScreenPtr newCategoriesScreen();

}  // namespace plovrin::tui
