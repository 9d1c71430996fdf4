// `plovrin trash`: what deleting topics, ratings, categories and collections moved there, listed,
// restored, or deleted for good. Purging and emptying cannot be undone, so they ask for --yes.
#include "api/trash.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

// Builds the trash command group. Each builder binds its flags to shared storage and sets a run
// callback that passes the parsed values to a worker function. The destructive workers check for
// confirmation first, then any ids, then the sign-in, and only then use the client. Every worker
// returns early at the first failed step and otherwise hands its result to app.Output, which
// prints it.
Status refuseWithoutYes(bool yes, std::string_view what) {
  if (yes) return ok();
  return usageErrorf("{} cannot be undone; add --yes to go ahead", what);
}

// The trash item ids of the arguments, or the words on stdin for a single "-". Each goes into a
// request path on its own, so each must be one.
Result<std::vector<std::string>> trashItemIDs(App& app, const cli::Args& args) {
  PLOVRIN_TRY(auto ids, app.lines(args));
  // The commands demand at least one argument, but "-" counts as one, so blank stdin such as "
  // \n\n" gets this far and is stopped here.
  if (ids.empty()) return usageErrorf("no ids were given");
  // The whole list is checked before the caller sends anything: with "trash-t1 a/b" the bad second
  // id also keeps trash-t1 from being touched.
  for (const auto& id : ids) PLOVRIN_CHECK(checkID("trash item", id));
  return ids;
}

// ---- list ------------------------------------------------------------------------------------

struct trashListOptions {
  paging flags;
  // Empty unless --type is given; the value goes to the service as typed, without a check against
  // the kinds the help names.
  std::string type;
};

Status listTrash(App& app, const cli::Command& command, const trashListOptions& options) {
  // Has to pass before the client is dereferenced below.
  PLOVRIN_CHECK(app.ready(command, options.flags));
  api::Client& client = *app.Client;
  // The callback fetches one page by number; pages decides from the paging flags which numbers to
  // ask for and joins the items.
  PLOVRIN_TRY(auto found, pages(command.context(), options.flags, [&](const Context& ctx, int page) {
                return api::Trash(client, ctx, options.type, page);
              }));
  std::vector<std::string> ids;
  ids.reserve(found.Items.size());
  for (const auto& item : found.Items) ids.push_back(item.ID);
  // The same items are offered as JSON, as bare ids and as a table; the rows are built only if
  // emit calls the callback.
  return app.Output.emit(toJSON(found.Items), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(found.Items.size());
    for (const auto& item : found.Items) {
      // Cuts a timestamp to its day: "2026-12-01T10:00:00Z" becomes "2026-12-01", and a bare date
      // stays whole.
      rows.push_back({item.ID, item.Type, item.Name, std::string(firstChars(item.DeletedAt, 10)),
                      std::to_string(item.DaysLeft)});
    }
    return app.Output.table({"ID", "TYPE", "NAME", "DELETED", "DAYS LEFT"}, rows, found.Page.Current,
                            found.Page.Last, found.Page.Total);
  });
}

std::unique_ptr<cli::Command> newTrashListCommand(App& app) {
  auto command =
      subcommand("list", "List what is in the trash", "  plovrin trash list --type topic", cli::noArgs());
  // The flag parser writes through a plain pointer into this object, so the run callback holds a
  // share of it to keep it alive after this function returns.
  auto options = std::make_shared<trashListOptions>();
  command->flags().addString("type", 't', &options->type, "",
                             "only one kind: topic, category, collection or rating");
  options->flags.registerFlags(*command, false);
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listTrash(app, self, *options);
  };
  return command;
}

// ---- restore, purge and empty ------------------------------------------------------------------

Status restore(App& app, const cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto ids, trashItemIDs(app, args));
  PLOVRIN_CHECK(app.requireSignIn());
  // Several are restored in one request, so that they come back together or not at all.
  PLOVRIN_TRY(auto outcome, ids.size() == 1 ? api::Restore(*app.Client, command.context(), ids.front())
                                            : api::RestoreMany(*app.Client, command.context(), ids));
  changeReport report;
  report.Outcome = std::move(outcome);
  // Used when the service sends no message of its own.
  report.fallback = "Restored.";
  return app.Output.done(report);
}

Status purge(App& app, const cli::Command& command, const cli::Args& args, bool yes) {
  // Comes before the ids are read, so a refused purge leaves stdin unread.
  PLOVRIN_CHECK(refuseWithoutYes(yes, "purging"));
  PLOVRIN_TRY(auto ids, trashItemIDs(app, args));
  PLOVRIN_CHECK(app.requireSignIn());
  // Overwritten on each turn, so the report speaks for the last id only: if the first reply has a
  // message and the last has none, the fallback is printed.
  api::Outcome last;
  // The first failure ends it: what came before is gone, what comes after is left alone.
  for (const auto& id : ids) {
    PLOVRIN_TRY(auto outcome, api::PurgeTrashItem(*app.Client, command.context(), id));
    last = std::move(outcome);
  }
  changeReport report;
  report.Outcome = std::move(last);
  report.fallback = "Deleted for good.";
  return app.Output.done(report);
}

Status empty(App& app, const cli::Command& command, bool yes) {
  PLOVRIN_CHECK(refuseWithoutYes(yes, "emptying the trash"));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto emptied, api::EmptyTrash(*app.Client, command.context()));
  changeReport report;
  report.Outcome = std::move(emptied.Outcome);
  report.fallback = "The trash is empty.";
  // Adds the count to the JSON form, as in "purged": 3; the plain form prints just the message.
  report.kind = "purged";
  report.value = RawJSON(JSON(emptied.Purged));
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newRestoreCommand(App& app) {
  auto command =
      subcommand("restore <id>... | -", "Restore things from the trash, with what they need to stand in",
                 "  plovrin trash restore trash-t1\n"
                 "  plovrin trash list --type rating -q | plovrin trash restore -",
                 cli::minimumArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) { return restore(app, self, args); };
  return command;
}

std::unique_ptr<cli::Command> newPurgeCommand(App& app) {
  auto command = subcommand("purge <id>... --yes", "Delete things in the trash for good",
                            "  plovrin trash purge trash-t1 --yes", cli::minimumArgs(1));
  // Shared for the same reason as the list options: the flag keeps a raw pointer, the callback
  // owns the value.
  auto yes = std::make_shared<bool>(false);
  command->flags().addBool("yes", 0, yes.get(), false, "really delete them for good");
  command->run = [&app, yes](cli::Command& self, const cli::Args& args) {
    return purge(app, self, args, *yes);
  };
  return command;
}

std::unique_ptr<cli::Command> newEmptyCommand(App& app) {
  auto command = subcommand("empty --yes", "Delete everything in the trash for good",
                            "  plovrin trash empty --yes", cli::noArgs());
  auto yes = std::make_shared<bool>(false);
  command->flags().addBool("yes", 0, yes.get(), false, "really delete everything in it for good");
  command->run = [&app, yes](cli::Command& self, const cli::Args&) { return empty(app, self, *yes); };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newTrashCommand(App& app) {
  auto trash = group("trash", "What you deleted, until it is restored or purged");
  trash->add(newTrashListCommand(app));
  trash->add(newRestoreCommand(app));
  trash->add(newPurgeCommand(app));
  trash->add(newEmptyCommand(app));
  return trash;
}

}  // namespace plovrin
