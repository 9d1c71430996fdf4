// The notifications screen: every notification, read or not, page by page; one is marked read
// with enter or m, all of them with a. A mark changes the loaded rows at once, without reading
// the list again, and tells the screens below that the unread count changed.
#pragma once

#include <string>

#include "api/activity.h"
#include "tui/pager.h"
#include "tui/screen.h"

namespace plovrin::tui {

// The answer of a mark: the notification marked read, or empty when all of them were.
struct MarkedRead {
  std::string id;
};

class NotificationsScreen : public Screen {
 public:
  std::vector<Binding> keys() const override { return {kKeyMarkRead, kKeyMarkAllRead}; }
  term::Cmd load(const Env& env) override;
  std::string title() const override { return "Notifications"; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  term::Cmd marked(const MarkedRead& mark);

  // Every notification, read or not; the unread count that comes with a page is home's business.
  Pager<api::Notification> list_{
      [](const Context& ctx, api::Client& client, int page) -> Result<api::List<api::Notification>> {
        PLOVRIN_TRY(api::Inbox inbox, api::Notifications(client, ctx, false, page));
        return api::List<api::Notification>{std::move(inbox.Items), inbox.Page};
      }};
};

ScreenPtr newNotificationsScreen();

}  // namespace plovrin::tui
