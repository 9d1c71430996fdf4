/*
 * Shows the paged notifications and marks them read. A key starts a fetch in update(), and its
 * Done comes back to update(): a MarkedRead goes on to marked(), which changes the loaded rows,
 * and any other answer is offered to the list. No row is marked before the service has answered.
 */
#include "tui/notifications_screen.h"

#include "api/activity.h"
#include "tui/layout.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newNotificationsScreen() { return std::make_shared<NotificationsScreen>(); }

term::Cmd NotificationsScreen::load(const Env& env) { return list_.load(env, id()); }

term::Cmd NotificationsScreen::marked(const MarkedRead& mark) {
  for (api::Notification& notification : list_.items) {
    if (mark.id.empty() || notification.ID == mark.id) notification.Read = true;
  }
  if (!mark.id.empty()) return changed();
  return term::Batch({changed(), say("All notifications are read.")});
}

term::Cmd NotificationsScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    // any_cast on a pointer gives null when the value has another type, so a page of the list
    // falls through to take().
    if (const auto* mark = std::any_cast<MarkedRead>(&done->value)) return marked(*mark);
    // A failed mark arrives here too, without a value; its request number is not the list's,
    // so it changes nothing.
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  // An engaged optional with an empty command still means the key was a cursor key, so the test is
  // on the optional and not on what it holds.
  if (auto moved = list_.move(env, id(), msg)) return *moved;
  if (kKeyMarkAllRead.matches(msg)) {
    return env.fetch(id(), [](const Context& ctx, api::Client& client) -> Result<MarkedRead> {
      PLOVRIN_CHECK(api::MarkAllRead(client, ctx));
      return MarkedRead{};
    });
  }
  if (kKeyMarkRead.matches(msg)) {
    const api::Notification* notification = list_.current();
    // Without an id there is nothing to name; its answer would also read as "all marked".
    if (!notification || notification->Read || notification->ID.empty()) return nullptr;
    // The id is copied because the pointer leads into the list's items, which a reload can empty
    // before the command runs.
    return env.fetch(
        id(),
        [notificationID = notification->ID](const Context& ctx, api::Client& client) -> Result<MarkedRead> {
          PLOVRIN_CHECK(api::MarkRead(client, ctx, notificationID));
          return MarkedRead{notificationID};
        });
  }
  return nullptr;
}

std::string NotificationsScreen::view(const Env& env) const {
  return list_.render(env, "Nothing here yet.", [&env](const api::Notification& notification) {
    std::string row = notification.Read ? "  " : env.styles.accent("● ");
    row += shownLine(notification.Title);
    if (!notification.Message.empty()) {
      row += "  " + env.styles.muted(firstLines(shownText(notification.Message), 1));
    }
    return row;
  });
}

}  // namespace plovrin::tui
