// `plovrin spaces`: the spaces the user belongs to, listed, viewed, created, edited, deleted and
// left, their feed and their picture. Who belongs to them is space_members.cpp's.
#include "cmd/spaces.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/activity.h"
#include "api/spaces.h"
#include "cmd/commands.h"
#include "cmd/feed_print.h"
#include "cmd/library_print.h"
#include "frame/app.h"
#include "frame/paging.h"
#include "support/record_codec.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kSpacesLongHelp =
    "Spaces are libraries shared by their members. A space's categories, topics and collections are\n"
    "used with the same commands as yours: plovrin categories list --space \"Film club\" lists them,\n"
    "and plovrin rate rates their topics.";

// ---- list and view ---------------------------------------------------------------------------

struct spacesListOptions {
  // The flags fill both parts while parsing: the query holds what is asked of the service, and the
  // paging decides which pages are fetched.
  api::ListQuery query;
  paging flags;
};

Status listSpaces(App& app, const cli::Command& command, const spacesListOptions& options) {
  // This must succeed before the first page is fetched.
  PLOVRIN_CHECK(app.ready(command, options.flags));
  api::Client& client = *app.Client;
  // The lambda fetches a single page by number, and pages gathers the results. The query is copied
  // for each call because the options are const; only the page number differs between the copies.
  PLOVRIN_TRY(auto found, pages(command.context(), options.flags, [&](const Context& ctx, int page) {
                api::ListQuery query = options.query;
                query.Page = page;
                return api::Spaces(client, ctx, query);
              }));
  std::vector<std::string> ids;
  ids.reserve(found.Items.size());
  for (const auto& space : found.Items) ids.push_back(space.ID);
  return app.Output.emit(toJSON(found.Items), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(found.Items.size());
    for (const auto& space : found.Items) {
      rows.push_back({space.ID, space.Name, space.Role, std::to_string(space.MembersCount),
                      std::to_string(space.TopicsCount)});
    }
    // The page position and total go to the table along with the rows, unlike the unpaged tables
    // of members and links, which pass zeros.
    return app.Output.table({"ID", "NAME", "ROLE", "MEMBERS", "TOPICS"}, rows, found.Page.Current,
                            found.Page.Last, found.Page.Total);
  });
}

std::unique_ptr<cli::Command> newSpacesListCommand(App& app) {
  auto command = subcommand("list", "List the spaces you belong to",
                            "  plovrin spaces list\n"
                            "  plovrin spaces list --sort members -q",
                            cli::noArgs());
  // Shared between the flags, which write into it during parsing, and the run lambda, which reads
  // it later and keeps it alive.
  auto options = std::make_shared<spacesListOptions>();
  listFlags(*command, options->query, options->flags);
  command->flags().addString("sort", 0, &options->query.Sort, "", "order: name, updated, members");
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listSpaces(app, self, *options);
  };
  return command;
}

// "1 category", "2 categories": ui::count adds a bare "s", which does not make every plural.
std::string countOf(int number, std::string_view noun) {
  // Only exactly 1 takes the singular, so zero reads "0 categories".
  return number == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}", number, ui::plural(noun));
}

// An empty description leaves out its line, and an empty role is shown as "visitor". Called only
// when JSON was not printed.
void printSpace(App& app, const api::Space& space) {
  app.Out << space.Name << '\n';
  if (!space.Description.empty()) app.Out << space.Description << '\n';
  app.Out << fmt::format("\nYour role: {}. {}, {}, {}, {}. Seen by {}.\n",
                         space.Role.empty() ? "visitor" : space.Role, countOf(space.MembersCount, "member"),
                         countOf(space.CategoriesCount, "category"), countOf(space.TopicsCount, "topic"),
                         countOf(space.CollectionsCount, "collection"), audience(space.Visibility));
}

std::unique_ptr<cli::Command> newSpacesViewCommand(App& app) {
  auto command =
      subcommand("view <space>", "Show a space", "  plovrin spaces view \"Film Club\"", cli::exactArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    PLOVRIN_TRY(auto id, app.Names.resolveSpace(self, args[0]));
    PLOVRIN_TRY(auto space, api::GetSpace(*app.Client, self.context(), id));
    // printJSON tells whether it printed; if it did, the text form is skipped so that the output
    // stays pure JSON.
    PLOVRIN_TRY(bool printed, app.Output.printJSON(toJSON(space)));
    if (!printed) printSpace(app, space);
    return ok();
  };
  return command;
}

// ---- create and edit -------------------------------------------------------------------------

struct spaceFlags {
  // Set when the command is built, not by a flag the user can give. It decides whether the
  // arguments are words of a new name or a space to edit.
  bool create = false;
  std::string name;
  std::string description;
  std::string visibility;
};

Status saveSpace(App& app, const cli::Command& command, const spaceFlags& flags, const cli::Args& args) {
  // Saving starts from a form loaded through the API, changes only the fields the user named, and
  // sends the form back whole. Fields not given on the command line therefore keep the values the
  // form came with.
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  std::string spaceID;
  // When creating, args[0] is the first word of the name and must not be looked up as a space. The
  // ID then stays empty, and the form and save calls below receive it that way.
  if (!flags.create) {
    PLOVRIN_TRY(auto id, app.Names.spaceID(ctx, args[0]));
    spaceID = std::move(id);
  }
  PLOVRIN_TRY(auto form, api::SpaceForm(*app.Client, ctx, spaceID));
  if (flags.create) {
    // An unquoted name arrives as separate arguments: Film and Club are joined into "Film Club".
    form["name"] = fmt::format("{}", fmt::join(args, " "));
  } else if (command.changed("name")) {
    form["name"] = flags.name;
  }
  if (command.changed("visibility")) form["visibility"] = flags.visibility;
  if (command.changed("description")) {
    // The flag's value may be "-", which stands for stdin. If reading it fails, the command ends
    // before anything is saved.
    PLOVRIN_TRY(auto description, app.text(flags.description));
    form["description"] = std::move(description);
  }
  PLOVRIN_TRY(auto saved, api::SaveSpace(*app.Client, ctx, spaceID, form));
  changeReport report;
  report.Outcome = saved.Outcome;
  report.kind = "space";
  report.value = RawJSON(toJSON(saved.Value));
  report.ids = {saved.Value.ID};
  // For example "Created space Film Club (film-club-c1c1c1)."; the name and ID come from the
  // service's answer, not from what was typed.
  report.text =
      fmt::format("{} space {} ({}).", flags.create ? "Created" : "Saved", saved.Value.Name, saved.Value.ID);
  return app.Output.done(report);
}

// Builds create or edit, which share saveSpace and most flags. Only create has -q, for the new ID,
// and only edit has --name, since create takes the name from its arguments.
std::unique_ptr<cli::Command> newSaveCommand(App& app, bool create) {
  auto command =
      create ? subcommand("create <name>", "Create a space, with you as its owner",
                          "  plovrin spaces create Film Club --description \"Films we watch together\"\n"
                          "  plovrin spaces create Book club -q",
                          cli::minimumArgs(1))
             : subcommand("edit <space>", "Change a space's name, description or who can see it",
                          "  plovrin spaces edit \"Film Club\" --visibility unlisted", cli::exactArgs(1));
  if (create)
    command->longHelp =
        "Create a space. Words after create make up its name. It starts seen only by its members.";
  auto flags = std::make_shared<spaceFlags>();
  // Must be set here, because saveSpace has no other way to tell the two commands apart.
  flags->create = create;
  auto& set = command->flags();
  if (create) {
    app.Output.quietFlag(*command);
  } else {
    set.addString("name", 0, &flags->name, "", "a new name");
  }
  set.addString("description", 0, &flags->description, "", "a description (- reads it from stdin)");
  set.addString("visibility", 0, &flags->visibility, "",
                "who can see it: space_members, unlisted or everyone");
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return saveSpace(app, self, *flags, args);
  };
  return command;
}

// ---- delete and leave ------------------------------------------------------------------------

using spaceOperation = std::function<Result<api::Outcome>(api::Client&, const Context&, const std::string&)>;

// delete and leave: the space resolved, the change made, the service's answer reported.
std::unique_ptr<cli::Command> spaceAction(App& app, std::string use, std::string shortHelp,
                                          std::string example, std::string fallback, bool needsYesFlag,
                                          spaceOperation change) {
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example), cli::exactArgs(1));
  // Made for leave as well, where no flag is bound to it and the run lambda does not read it,
  // since needsYesFlag is false.
  auto yes = std::make_shared<bool>(false);
  if (needsYesFlag) command->flags().addBool("yes", 0, yes.get(), false, "really delete it");
  command->run = [&app, yes, needsYesFlag, fallback = std::move(fallback), change = std::move(change)](
                     cli::Command& self, const cli::Args& args) -> Status {
    // Checked before the space is resolved, so forgetting --yes costs no request and nothing can
    // be deleted.
    if (needsYesFlag && !*yes) return needsYes("deleting a space with everything in it");
    PLOVRIN_TRY(auto id, app.Names.resolveSpace(self, args[0]));
    // The operation is api::DeleteSpace or api::LeaveSpace, handed over directly by
    // newSpacesCommand; both fit the same signature.
    PLOVRIN_TRY(auto outcome, change(*app.Client, self.context(), id));
    changeReport report;
    report.Outcome = outcome;
    report.fallback = fallback;
    return app.Output.done(report);
  };
  return command;
}

// ---- feed and picture ------------------------------------------------------------------------

std::unique_ptr<cli::Command> newSpaceFeedCommand(App& app) {
  auto command = subcommand("feed <space>", "Show what happened lately in a space",
                            "  plovrin spaces feed \"Film Club\" -n 50", cli::exactArgs(1));
  auto flags = std::make_shared<paging>();
  flags->registerFlags(*command, true);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) -> Status {
    // The paging flags are checked before the space is looked up, so a wrong combination is
    // reported first.
    PLOVRIN_CHECK(flags->check(self));
    PLOVRIN_TRY(auto id, app.Names.resolveSpace(self, args[0]));
    api::Client& client = *app.Client;
    // The feed moves on by cursor, not by page number as listSpaces does. The lambda holds the
    // client and ID by reference, which is enough because both live until this call ends.
    return printFeed(app.Output, self.context(), *flags,
                     [&client, &id](const Context& ctx, int size, const std::string& cursor) {
                       return api::SpaceFeed(client, ctx, id, size, cursor);
                     });
  };
  return command;
}

Status setPicture(App& app, const cli::Command& command, const cli::Args& args, bool remove) {
  // Exactly one of the two must be given. With one argument and no --remove both sides are false,
  // and with an image and --remove both are true; either way they are equal and refused.
  if (remove == (args.size() == 2)) return usageErrorf("give an image or --remove");
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, args[0]));
  const Context& ctx = command.context();
  changeReport report;
  if (remove) {
    PLOVRIN_TRY(auto outcome, api::RemoveSpaceAvatar(*app.Client, ctx, id));
    report.Outcome = outcome;
    report.fallback = "The picture is gone.";
  } else {
    // The image is uploaded only once the space is known, so a mistyped space name uploads
    // nothing. The uploaded file is then moved into the call that sets it as the picture.
    PLOVRIN_TRY(auto file, app.upload(ctx, args[1], "avatar"));
    PLOVRIN_TRY(auto outcome, api::SetSpaceAvatar(*app.Client, ctx, id, std::move(file)));
    report.Outcome = outcome;
    report.fallback = "Picture saved.";
  }
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newPictureCommand(App& app) {
  auto command = subcommand("picture <space> [image]",
                            "Give a space a picture from a file or a web address, or take it away",
                            "  plovrin spaces picture \"Film Club\" ~/Pictures/club.png\n"
                            "  plovrin spaces picture \"Film Club\" --remove",
                            cli::rangeArgs(1, 2));
  auto remove = std::make_shared<bool>(false);
  command->flags().addBool("remove", 0, remove.get(), false, "take the picture away");
  command->run = [&app, remove](cli::Command& self, const cli::Args& args) {
    return setPicture(app, self, args, *remove);
  };
  return command;
}

}  // namespace

// Only builds the usage error and never prompts, so the caller must test its own flag and return
// this. The text is a phrase that starts the sentence: "revoking an invite link" gives "revoking
// an invite link cannot be undone; add --yes to go ahead".
Error needsYes(std::string_view what) {
  return usageErrorf("{} cannot be undone; add --yes to go ahead", what);
}

std::unique_ptr<cli::Command> newSpacesCommand(App& app) {
  auto command =
      group("spaces", "Spaces you share with others: their members, invitations and feed", {"space"});
  command->longHelp = kSpacesLongHelp;
  command->add(newSpacesListCommand(app));
  command->add(newSpacesViewCommand(app));
  // The same builder makes both commands: true gives create, false gives edit.
  command->add(newSaveCommand(app, true));
  command->add(newSaveCommand(app, false));
  // The true here adds the --yes flag and demands it; leave passes false and acts at once.
  command->add(spaceAction(
      app, "delete <space> --yes", "Delete a space and its categories, topics and collections for good",
      "  plovrin spaces delete \"Old club\" --yes", "Space deleted.", true, api::DeleteSpace));
  command->add(spaceAction(app, "leave <space>", "Leave a space (its owner cannot)",
                           "  plovrin spaces leave \"Film Club\"", "You left the space.", false,
                           api::LeaveSpace));
  command->add(newSpaceFeedCommand(app));
  command->add(newPictureCommand(app));
  // The membership commands are added to this same command, so they appear as its direct
  // subcommands.
  addMembershipCommands(app, *command);
  return command;
}

}  // namespace plovrin
