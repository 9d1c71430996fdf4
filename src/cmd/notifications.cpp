// `plovrin notifications`: the user's notifications listed, marked read or unread, and opened
// (marked read, printing the address the notification points at).
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/activity.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// Notification ids go into request paths; each must be one.
Status checkNotificationIDs(const cli::Args& ids) {
  // Stops at the first bad id. An empty list passes, so a caller that needs at least one id has to
  // make sure of that separately.
  for (const auto& id : ids) PLOVRIN_CHECK(checkID("notification", id));
  return ok();
}

// ---- list ------------------------------------------------------------------------------------

struct notificationsListOptions {
  paging flags;
  bool unreadOnly = false;
};

// Fetches the pages through a callback, then hands `emit` the three forms of the result: JSON,
// bare ids, and a table that is built on demand.
Status listNotifications(App& app, const cli::Command& command, const notificationsListOptions& options) {
  // Must stay ahead of the next line, which dereferences the client: a signed-out run ends here.
  PLOVRIN_CHECK(app.ready(command, options.flags));
  api::Client& client = *app.Client;
  // Lives outside the callback because the count comes with a page, not with the joined list. Each
  // page overwrites it, so with 9 on the first page and 3 on the second, 3 is printed.
  int unread = 0;
  PLOVRIN_TRY(auto found, pages(command.context(), options.flags,
                                [&](const Context& ctx, int page) -> Result<api::List<api::Notification>> {
                                  PLOVRIN_TRY(auto inbox,
                                              api::Notifications(client, ctx, options.unreadOnly, page));
                                  unread = inbox.Unread;
                                  // Hands on the list part of the reply by move, without copying
                                  // its items. The unread count is not part of that type, so it
                                  // has to be taken out on the line before.
                                  return static_cast<api::List<api::Notification>&&>(inbox);
                                }));
  std::vector<std::string> ids;
  ids.reserve(found.Items.size());
  for (const auto& notification : found.Items) ids.push_back(notification.ID);
  // The callback runs for the plain table alone; with --json or -q neither the page line nor the
  // unread count is printed.
  return app.Output.emit(toJSON(found.Items), ids, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(found.Items.size());
    for (const auto& notification : found.Items) {
      // Ten characters of a time such as 2026-12-02T10:30:00Z leave the date. Title and message
      // share one cell, as "Friend request: Robin wants to be friends"; an empty message adds no
      // colon. The cells must follow the order of the headings below.
      rows.push_back({notification.ID, notification.Read ? "read" : "unread",
                      std::string(firstChars(notification.CreatedAt, 10)),
                      ui::oneLine({notification.Title, notification.Message})});
    }
    PLOVRIN_CHECK(app.Output.table({"ID", "STATE", "DATE", "NOTIFICATION"}, rows, found.Page.Current,
                                   found.Page.Last, found.Page.Total));
    // Goes to stderr so that stdout holds the table and nothing else. It is printed for an empty
    // list too, as "0 unread."
    app.Err << fmt::format("{} unread.\n", unread);
    return ok();
  });
}

std::unique_ptr<cli::Command> newNotificationsListCommand(App& app) {
  auto command =
      subcommand("list", "List your notifications, newest first",
                 "  plovrin notifications list\n"
                 "  plovrin notifications list --unread -q | xargs -n 1 plovrin notifications read",
                 cli::noArgs());
  // Shared, because the flags write through pointers into it when the command line is parsed,
  // after this function has returned. The copy held by `run` keeps it alive.
  auto options = std::make_shared<notificationsListOptions>();
  command->flags().addBool("unread", 'u', &options->unreadOnly, false, "only the unread ones");
  options->flags.registerFlags(*command, false);
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listNotifications(app, self, *options);
  };
  return command;
}

// ---- read, unread and open -------------------------------------------------------------------

Status markRead(App& app, const cli::Command& command, const cli::Args& ids, bool all) {
  // Refuses both wrong uses in one comparison. With no ids and no --all both sides are false; with
  // ids and --all both are true. After this line exactly one of the two is given.
  if (all == !ids.empty()) return usageErrorf("give a notification id or --all");
  // Every id is checked before the first request, so "a-1 ../session" fails without marking a-1.
  PLOVRIN_CHECK(checkNotificationIDs(ids));
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  changeReport report;
  // One request covers everything here, instead of one for each id.
  if (all) {
    PLOVRIN_CHECK(api::MarkAllRead(*app.Client, ctx));
    report.fallback = "All notifications are read.";
    return app.Output.done(report);
  }
  // One request per id, in the order given, ending at the first failure. If the second of three
  // fails, the first stays marked, the third is never sent and no success line is printed.
  for (const auto& id : ids) PLOVRIN_CHECK(api::MarkRead(*app.Client, ctx, id));
  report.fallback = "Marked read.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newReadCommand(App& app) {
  // No minimum is set on the arguments, since --all takes no ids; `markRead` decides whether ids
  // were needed.
  auto command = subcommand("read [id... | --all]", "Mark notifications read, or all of them with --all",
                            "  plovrin notifications read 9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23\n"
                            "  plovrin notifications read --all",
                            cli::minimumArgs(0));
  auto all = std::make_shared<bool>(false);
  command->flags().addBool("all", 'a', all.get(), false, "mark every notification read");
  command->run = [&app, all](cli::Command& self, const cli::Args& args) {
    return markRead(app, self, args, *all);
  };
  return command;
}

// Depends on the command's minimum of one argument. With an empty list the loop would send nothing
// and "Marked unread." would still be printed.
Status markUnread(App& app, const cli::Command& command, const cli::Args& ids) {
  PLOVRIN_CHECK(checkNotificationIDs(ids));
  PLOVRIN_CHECK(app.requireSignIn());
  for (const auto& id : ids) PLOVRIN_CHECK(api::MarkUnread(*app.Client, command.context(), id));
  changeReport report;
  report.fallback = "Marked unread.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newUnreadCommand(App& app) {
  auto command =
      subcommand("unread <id>...", "Mark notifications unread again",
                 "  plovrin notifications unread 9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23", cli::minimumArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) { return markUnread(app, self, args); };
  return command;
}

// The address is itself the success message, so stdout holds it alone and can be used in a shell
// substitution. A notification that points nowhere prints nothing and still succeeds.
Status openNotification(App& app, const cli::Command& command, const std::string& id) {
  PLOVRIN_CHECK(checkID("notification", id));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto address, api::OpenNotification(*app.Client, command.context(), id));
  changeReport report;
  report.fallback = address;
  // Adds the address to the --json result under "url", beside the message that repeats it.
  report.kind = "url";
  report.value = RawJSON(JSON(address));
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newOpenCommand(App& app) {
  auto command = subcommand(
      "open <id>", "Mark a notification read and print the address it points at",
      "  xdg-open \"$(plovrin notifications open 9b2f7c1e-4d3a-4f6b-8e21-5a7c9d0e1f23)\"", cli::exactArgs(1));
  // args[0] needs no check of its own, because `exactArgs(1)` has turned away other counts by
  // then.
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return openNotification(app, self, args[0]);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newNotificationsCommand(App& app) {
  auto command = group("notifications", "Your notifications", {"notification", "inbox"});
  command->add(newNotificationsListCommand(app));
  command->add(newReadCommand(app));
  command->add(newUnreadCommand(app));
  command->add(newOpenCommand(app));
  return command;
}

}  // namespace plovrin
