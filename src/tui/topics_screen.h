// A category's screen: its topics, page by page, each with its latest score as boxes.
#pragma once

#include "api/library.h"
#include "tui/pager.h"
#include "tui/screen.h"

namespace plovrin::tui {

class TopicsScreen : public Screen, public Reloader {
 public:
  // From the Library list, or with only id and name when opened from elsewhere.
  explicit TopicsScreen(api::Category category)
      : category_(std::move(category)),
        list_([categoryID = category_.ID](const Context& ctx, api::Client& client, int page) {
          return api::Topics(client, ctx, categoryID, api::ListQuery{.Page = page});
        }) {}

  std::vector<Binding> keys() const override { return {kKeyOpen, kKeyRate, kKeyAdd}; }
  term::Cmd load(const Env& env) override;
  term::Cmd reload(const Env& env) override { return load(env); }
  std::string title() const override;
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  api::Category category_;
  Pager<api::Topic> list_;
};

ScreenPtr newTopicsScreen(api::Category category);

}  // namespace plovrin::tui
