/*
 * Shows the greeting and a menu whose entries each carry a function that makes their screen.
 * load() reads the account and the unread count together, update() stores them when the answer is
 * the latest one, and view() draws them. choices() is the one list behind the drawing, the
 * cursor's range and the shortcuts, so a new entry reaches all three, while the help text in
 * keys() is written separately.
 */
#include "tui/home_screen.h"

#include <fmt/format.h>

#include "api/activity.h"
#include "tui/add_screen.h"
#include "tui/categories_screen.h"
#include "tui/collections_screen.h"
#include "tui/layout.h"
#include "tui/notifications_screen.h"
#include "tui/search_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newHomeScreen() { return std::make_shared<HomeScreen>(); }

std::vector<Binding> HomeScreen::keys() const {
  return {Binding{{"l", "/", "c", "n", "a"}, "l / c n a", "go"}};
}

// Built anew on each call because the notifications label contains the current unread count.
std::vector<HomeScreen::Choice> HomeScreen::choices() const {
  const std::string notifications =
      unread_ > 0 ? fmt::format("Notifications ({} unread)", unread_) : std::string("Notifications");
  return {
      {"l", "Library", [] { return newCategoriesScreen(); }},
      {"/", "Search", [] { return newSearchScreen(); }},
      {"c", "Collections", [] { return newCollectionsScreen(); }},
      {"n", notifications, [] { return newNotificationsScreen(); }},
      {"a", "Quick add", [] { return newAddScreen(); }},
  };
}

term::Cmd HomeScreen::load(const Env& env) {
  // Both reads form one operation, so the greeting and the count come from the same answer and are
  // replaced together.
  return env.fetch(
      id(),
      [](const Context& ctx, api::Client& client) -> Result<AccountAndInbox> {
        PLOVRIN_TRY(api::Account account, client.Me(ctx));
        PLOVRIN_TRY(api::Inbox inbox, api::Notifications(client, ctx, true, 1));
        return AccountAndInbox{std::move(account), inbox.Unread};
      },
      ++latest_);
}

term::Cmd HomeScreen::open(const Choice& choice) const { return push(choice.open()); }

term::Cmd HomeScreen::update(const Env&, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    const auto* got = std::any_cast<AccountAndInbox>(&done->value);
    // A failed or overtaken answer changes nothing, so the last known name and count stay on
    // screen.
    if (got && done->request == latest_) {
      account_ = got->account;
      unread_ = got->unread;
    }
    return nullptr;
  }
  const auto* key = msg.as<term::KeyMsg>();
  if (!key) return nullptr;
  const auto all = choices();
  // The movement and open bindings are tested before the shortcuts, so a menu entry given "j", "k"
  // or "enter" as its key could not be reached by it.
  if (kKeyUp.matches(*key)) {
    cursor_ = std::max(cursor_ - 1, 0);
  } else if (kKeyDown.matches(*key)) {
    cursor_ = std::min(cursor_ + 1, static_cast<int>(all.size()) - 1);
  } else if (kKeyOpen.matches(*key)) {
    return open(all[static_cast<std::size_t>(cursor_)]);
  } else {
    for (const Choice& choice : all) {
      if (choice.key == key->name()) return open(choice);
    }
  }
  return nullptr;
}

std::string HomeScreen::view(const Env& env) const {
  std::string name;
  // An account without a name is greeted by its username.
  if (account_) name = account_->Name.empty() ? account_->Username : account_->Name;
  const std::string greeting = account_ ? fmt::format("Hi {}.", shownLine(name)) : "Welcome back.";
  std::vector<std::string> rows;
  for (const Choice& choice : choices()) rows.push_back(choice.label + "  " + env.styles.muted(choice.key));
  return env.styles.title(greeting) + "\n\n" + window(env, rows, cursor_);
}

}  // namespace plovrin::tui
