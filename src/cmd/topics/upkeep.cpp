// The `topics` commands that tidy topics after they exist: copy one into one's own library or a
// space, give it a cover or take it away, link it to the real-world title it is about or remove
// that link, merge a duplicate into it, and do one thing to many topics of a category at once.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/library.h"
#include "api/topic_upkeep.h"
#include "cmd/topics/topics.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/resolve.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

constexpr const char* kCopyLongHelp =
    "Copy a topic, with your ratings of it, into your own library (the default) or into a space you\n"
    "belong to (--space). With --into it joins a topic that is already there instead of making a new one.";

constexpr const char* kCoverLongHelp =
    "Give a topic a cover: an image file (JPEG, PNG, WebP or GIF, up to 5 MB), an http(s) address the\n"
    "image is fetched from, or - to read it from stdin. --remove takes the uploaded cover away.";

constexpr const char* kLinkLongHelp =
    "Link a topic to the real-world title it is about (a film, a book, a game ...), as a source knows\n"
    "it. plovrin covers search finds the source, id, kind and year to give here.";

constexpr const char* kMergeLongHelp =
    "Merge a duplicate into a topic: its ratings, notes, progress and collections move over and the\n"
    "duplicate goes to the trash. The topic keeps its own name, description and cover unless --take\n"
    "names the parts to take from the duplicate.";

// The pairs of action and flag named here are enforced by checkActionTarget, and the actions by
// bulkChange. A new action has to be added in all three places.
constexpr const char* kBulkLongHelp =
    "Do one thing to many topics of a category at once. The topics are ids (or - to read them from\n"
    "stdin, one per line). move needs --to, collect --collection and status --status; delete moves them\n"
    "to the trash. Topics that could not be changed are named, with the reason, on stderr.";

// A topics command with its long help.
std::unique_ptr<cli::Command> upkeepCommand(std::string use, std::string shortHelp, std::string longHelp,
                                            std::string example, cli::ArgsValidator args) {
  // Takes its texts by value and moves them on. An empty long help is allowed; unlink passes one.
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example), std::move(args));
  command->longHelp = std::move(longHelp);
  return command;
}

// The report of a change that answers with the topic as it is now.
changeReport topicReport(api::Changed<api::TopicDetail> changed, std::string fallback) {
  // The fallback is printed when the service sends no message of its own. Moving the outcome out
  // leaves the topic in changed.Value untouched, so it can still be turned into JSON below.
  changeReport report;
  report.Outcome = std::move(changed.Outcome);
  report.fallback = std::move(fallback);
  report.kind = "topic";
  report.value = RawJSON(toJSON(changed.Value));
  return report;
}

// ---- copy -----------------------------------------------------------------------------------

struct copyOptions {
  // Here an empty string simply means that the flag was not given, so copyTopic tests the values
  // themselves and need not ask the command which flags were set.
  std::string space;
  std::string into;
};

// The two flags are independent: --space says where the copy goes, --into whether it becomes a new
// topic or joins one. Used together they join a topic in that space.
Status copyTopic(App& app, cli::Command& command, const cli::Args& args, const copyOptions& options) {
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  const Context& ctx = command.context();
  // Starts as a new topic in one's own library. SpaceID stays unset without --space, and the
  // choice turns to "existing" further down if --into is given.
  api::CopyInput copy{.Choice = "new"};
  if (!options.space.empty()) {
    // A space may be given by name, as in "Film Club", but the request needs its id.
    PLOVRIN_TRY(auto spaceID, app.Names.spaceID(ctx, options.space));
    copy.SpaceID = std::move(spaceID);
  }
  if (!options.into.empty()) {
    copy.Choice = "existing";
    // Passed on as it was typed, with no look-up by name, which is why the help asks for an id.
    copy.ExistingTopicID = options.into;
  }
  PLOVRIN_TRY(auto copied, api::CopyTopic(*app.Client, ctx, ids.categoryID, ids.topicID, copy));
  const api::TopicDetail& topic = copied.Value;
  changeReport report;
  report.Outcome = copied.Outcome;
  // Id and category are those of the topic in the reply, not of the one that was copied, so the
  // sentence tells where to find the copy.
  report.text = fmt::format("Copied {}: it is {} in category {}.", topic.Name, topic.ID, topic.CategoryID);
  report.kind = "topic";
  report.value = RawJSON(toJSON(topic));
  report.ids = {topic.ID};
  return app.Output.done(report);
}

}  // namespace

// Stands outside the unnamed namespace because topics.cpp calls it through topics.h. The file
// closes and reopens that namespace around each command so that helpers stay private next to the
// command using them.
std::unique_ptr<cli::Command> newTopicsCopyCommand(App& app) {
  auto command = upkeepCommand("copy <category> <topic>",
                               "Copy a topic into your own library or into a space", kCopyLongHelp,
                               "  plovrin topics copy films-k7qm2x past-lives-a8b2c9\n"
                               "  plovrin topics copy films \"Past Lives\" --space \"Film Club\"",
                               cli::exactArgs(2));
  auto options = std::make_shared<copyOptions>();
  auto& flags = command->flags();
  flags.addString("space", 0, &options->space, "",
                  "copy into this space (its id or name) instead of your own library");
  flags.addString("into", 0, &options->into, "",
                  "join this existing topic there (its id) instead of making a new one");
  // Adds -q, which prints the id put in the report by copyTopic, ready for a following command.
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return copyTopic(app, self, args, *options);
  };
  return command;
}

namespace {

// ---- cover ----------------------------------------------------------------------------------

Status coverTopic(App& app, cli::Command& command, const cli::Args& args, bool remove) {
  // The category and the topic are always there, so a third argument can only be the image.
  const bool imageGiven = args.size() > 2;
  // Equal values mean either both or neither: an image together with --remove, or no image and no
  // --remove. Exactly one of them must be given, and this is settled before the topic is looked
  // up.
  if (imageGiven == remove) return usageErrorf("give an image or --remove");
  // Opened in full, not just resolved to ids, since saving an image below has to send the topic's
  // present fields back.
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  const Context& ctx = command.context();
  if (remove) {
    PLOVRIN_TRY(auto outcome, api::RemoveCover(*app.Client, ctx, opened.categoryID, opened.topicID));
    changeReport report;
    report.Outcome = std::move(outcome);
    report.fallback = "The cover is gone.";
    return app.Output.done(report);
  }
  // The third argument exists here: without --remove the check at the top let the call pass only
  // because an image was given. Reading the image before saving means that one which cannot be
  // read changes nothing.
  PLOVRIN_TRY(auto image, app.upload(ctx, args[2], "cover"));
  const api::TopicDetail& topic = opened.Topic;
  // An edit sends the whole topic: what is left out would be cleared.
  api::TopicFields fields = {
      {"name", topic.Name},
      {"description", topic.Description},
      {"visibility", topic.Visibility},
  };
  // Sends the fields unchanged with the image added, through the same call that editTopic uses.
  // The image is moved into it and is empty afterwards.
  PLOVRIN_TRY(auto saved,
              api::SaveTopic(*app.Client, ctx, opened.categoryID, opened.topicID, fields, std::move(image)));
  return app.Output.done(topicReport(std::move(saved), "Cover saved."));
}

}  // namespace

std::unique_ptr<cli::Command> newTopicsCoverCommand(App& app) {
  auto command =
      upkeepCommand("cover <category> <topic> [image]",
                    "Give a topic a cover from a file or a web address, or take it away", kCoverLongHelp,
                    "  plovrin topics cover films \"Past Lives\" poster.jpg\n"
                    "  plovrin topics cover films \"Past Lives\" https://images.example.org/past-lives.png\n"
                    "  plovrin topics cover films \"Past Lives\" --remove",
                    cli::rangeArgs(2, 3));
  // A single flag needs no struct, but it still has to outlive this function: the flag writes
  // through the plain pointer and the run function shares ownership.
  auto remove = std::make_shared<bool>(false);
  command->flags().addBool("remove", 0, remove.get(), false, "take the uploaded cover away");
  command->run = [&app, remove](cli::Command& self, const cli::Args& args) {
    return coverTopic(app, self, args, *remove);
  };
  return command;
}

namespace {

// ---- link and unlink ------------------------------------------------------------------------

struct linkOptions {
  std::string provider;
  std::string id;
  std::string kind;
  std::string title;
  // 0 stands for "not given", as it is also the flag's default.
  int year = 0;
  std::string url;
};

Status linkTopic(App& app, cli::Command& command, const cli::Args& args, const linkOptions& options) {
  // These four are required, while year and url may be left out. Asking before the names are
  // resolved means that an incomplete link costs no request.
  if (options.provider.empty() || options.id.empty() || options.kind.empty() || options.title.empty()) {
    return usageErrorf("give --provider, --id, --kind and --title (plovrin covers search finds them)");
  }
  api::WorkInput work{.Provider = options.provider,
                      .ExternalID = options.id,
                      .Kind = options.kind,
                      .Title = options.title,
                      .SourceURL = options.url};
  // A year of 0 or below leaves the field unset, so the request can tell "no year" from a real
  // one; with --year 2016 it is set to 2016.
  if (options.year > 0) work.Year = options.year;
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  // The ids are enough: linking sends the title's data by itself and does not send the topic's
  // fields back as saving a cover does.
  PLOVRIN_TRY(auto linked, api::LinkWork(*app.Client, command.context(), ids.categoryID, ids.topicID, work));
  return app.Output.done(topicReport(std::move(linked), "Linked."));
}

}  // namespace

std::unique_ptr<cli::Command> newTopicsLinkCommand(App& app) {
  auto command = upkeepCommand("link <category> <topic>", "Link a topic to the real-world title it is about",
                               kLinkLongHelp,
                               "  plovrin covers search Arrival --kind movie\n"
                               "  plovrin topics link films Arrival --provider tmdb --id 329865 --kind "
                               "movie --title Arrival --year 2016",
                               cli::exactArgs(2));
  auto options = std::make_shared<linkOptions>();
  auto& flags = command->flags();
  flags.addString("provider", 0, &options->provider, "",
                  "the source: tmdb, tvdb, igdb, openlibrary, googlebooks, itunes, tvmaze, steam, youtube, "
                  "spotify");
  flags.addString("id", 0, &options->id, "", "the title's id at that source");
  flags.addString("kind", 0, &options->kind, "", "book, movie, tv, game, music, podcast or app");
  flags.addString("title", 0, &options->title, "", "the title");
  flags.addInt("year", 0, &options->year, 0, "the year it came out");
  flags.addString("url", 0, &options->url, "", "the title's page at that source");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return linkTopic(app, self, args, *options);
  };
  return command;
}

std::unique_ptr<cli::Command> newTopicsUnlinkCommand(App& app) {
  auto command = upkeepCommand("unlink <category> <topic>",
                               "Remove a topic's link to a real-world title, or decline the one suggested",
                               "", "  plovrin topics unlink films Arrival", cli::exactArgs(2));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    // Needs no more than the ids, and takes no flags, so there are no shared options to keep
    // alive. The topic in the reply goes into the report just as it does after linking.
    PLOVRIN_TRY(auto ids, app.Names.resolveTopic(self, args[0], args[1]));
    PLOVRIN_TRY(auto unlinked, api::UnlinkWork(*app.Client, self.context(), ids.categoryID, ids.topicID));
    return app.Output.done(topicReport(std::move(unlinked), "Unlinked."));
  };
  return command;
}

namespace {

// ---- merge ----------------------------------------------------------------------------------

Status mergeTopics(App& app, cli::Command& command, const cli::Args& args,
                   const std::vector<std::string>& take) {
  // Holds an entry for just the parts to take over: --take cover gives cover = "duplicate" and
  // says nothing of name and description, which the topic then keeps. Without --take it stays
  // empty.
  api::MergeParts parts;
  for (const auto& part : take) {
    // An unknown part ends the command here, before any name is looked up.
    PLOVRIN_CHECK(oneOf("--take", part, {"name", "description", "cover"}));
    parts[part] = "duplicate";
  }
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  const Context& ctx = command.context();
  // The duplicate is looked up in the category of the topic it goes into, so a name from another
  // category does not match here.
  PLOVRIN_TRY(auto duplicateID, app.Names.topicID(ctx, ids.categoryID, args[2]));
  // The duplicate goes to the trash: merging a topic into itself would put the topic there.
  if (duplicateID == ids.topicID) return usageErrorf("a topic cannot be merged into itself");
  // The order of the two ids matters: the first is the topic that stays, the second the one that
  // goes to the trash.
  PLOVRIN_TRY(auto outcome, api::MergeTopic(*app.Client, ctx, ids.topicID, duplicateID, parts));
  changeReport report;
  report.Outcome = std::move(outcome);
  report.fallback = "Merged.";
  return app.Output.done(report);
}

}  // namespace

std::unique_ptr<cli::Command> newTopicsMergeCommand(App& app) {
  auto command =
      upkeepCommand("merge <category> <topic> <duplicate>",
                    "Fold a duplicate into a topic: ratings, notes and collections move over", kMergeLongHelp,
                    "  plovrin categories duplicates films\n"
                    "  plovrin topics merge films \"Past Lives\" past-lives-b7c3d1 --take cover",
                    cli::exactArgs(3));
  auto take = std::make_shared<std::vector<std::string>>();
  // A list flag, so several parts can be named; the allowed names are checked in mergeTopics and
  // not by the flag.
  command->flags().addStringList("take", 0, take.get(), {},
                                 "parts to take from the duplicate: name, description, cover");
  command->run = [&app, take](cli::Command& self, const cli::Args& args) {
    return mergeTopics(app, self, args, *take);
  };
  return command;
}

namespace {

// ---- bulk -----------------------------------------------------------------------------------

struct bulkOptions {
  // Each field serves one action: to for move, collection for collect, status for status. delete
  // uses none of them.
  std::string to;
  std::string collection;
  std::string status;
};

// What the action needs besides the topics: a flag that names it.
Status checkActionTarget(const std::string& action, const bulkOptions& options) {
  // An action that matches no line passes, which is right for delete. This relies on bulkChange
  // having refused unknown actions beforehand.
  if (action == "status" && options.status.empty()) return usageErrorf("status needs --status");
  if (action == "collect" && options.collection.empty()) return usageErrorf("collect needs --collection");
  if (action == "move" && options.to.empty()) return usageErrorf("move needs --to");
  return ok();
}

// All that can be checked without the service comes first: the action, the topics, the flag the
// action needs and the sign-in. Then the names become ids, and a single request carries the whole
// change. The arguments are the category, the action and the topics, in that order.
Status bulkChange(App& app, cli::Command& command, const cli::Args& args, const bulkOptions& options) {
  const std::string& action = args[1];
  PLOVRIN_CHECK(oneOf("the action", action, {"move", "collect", "status", "delete"}));
  // Skips the category and the action. A lone "-" is replaced by the lines of stdin, so the ids
  // printed by `topics list -q` can be piped in.
  PLOVRIN_TRY(auto topics, app.lines(cli::Args(args.begin() + 2, args.end())));
  // Reachable even though the command asks for three arguments: "-" counts as one of them, and
  // stdin may hold nothing.
  if (topics.empty()) return usageErrorf("no topics were given");
  PLOVRIN_CHECK(checkActionTarget(action, options));
  PLOVRIN_CHECK(app.requireSignIn());

  const Context& ctx = command.context();
  PLOVRIN_TRY(auto categoryID, app.Names.categoryID(ctx, args[0]));
  // The topics go in as they were given, without a look-up for each, so they have to be ids and
  // not names.
  api::BulkInput change{.Action = action, .Topics = std::move(topics), .Status = options.status};
  // The look-ups for the collection and the target category are tied to the action, so a delete or
  // a status change makes neither of them.
  if (action == "collect") {
    PLOVRIN_TRY(auto collectionID, app.Names.collectionID(ctx, options.collection));
    change.CollectionID = std::move(collectionID);
  }
  if (action == "move") {
    PLOVRIN_TRY(auto targetID, app.Names.categoryID(ctx, options.to));
    change.CategoryID = std::move(targetID);
  }
  PLOVRIN_TRY(auto outcome, api::Bulk(*app.Client, ctx, categoryID, change));

  changeReport report;
  // The result of a bulk change also holds the text on skipped topics, so message and trash item
  // are picked out to form the plain outcome that a report takes.
  report.Outcome = api::Outcome{outcome.Message, outcome.TrashItem};
  report.fallback = "Done.";
  report.kind = "skipped";
  // With JSON output the text on skipped topics is thus part of the result, under the kind
  // "skipped", besides being written to stderr below.
  report.value = RawJSON(JSON(outcome.Error));
  // The topics left alone do not fail the command, but they must not pass unseen.
  report.after = [&app, skipped = outcome.Error]() -> Status {
    if (skipped.empty()) return ok();
    // On a terminal both streams share one screen: the sentence comes first.
    PLOVRIN_CHECK(app.Output.flushOut());
    app.Err << skipped << '\n';
    return ok();
  };
  return app.Output.done(report);
}

}  // namespace

// The use line shows both ways to name topics, as arguments or through "-". The three required
// arguments are the category, the action and at least one topic or "-".
std::unique_ptr<cli::Command> newTopicsBulkCommand(App& app) {
  auto command = upkeepCommand(
      "bulk <category> <move|collect|status|delete> <topic>... | -",
      "Do one thing to many topics of a category: move, collect, set a status or delete", kBulkLongHelp,
      "  plovrin topics bulk films status past-lives-a8b2c9 arrival-a1a1a1 --status finished\n"
      "  plovrin topics list films -s dune -q | plovrin topics bulk films collect - --collection Favourites",
      cli::minimumArgs(3));
  auto options = std::make_shared<bulkOptions>();
  auto& flags = command->flags();
  flags.addString("to", 0, &options->to, "", "move: the category to move them to");
  flags.addString("collection", 0, &options->collection, "", "collect: the collection to put them in");
  // The help of each flag starts with the action it belongs to, since all three are accepted with
  // any action and checkActionTarget asks only for the one that is needed.
  flags.addString("status", 0, &options->status, "",
                  "status: planned, in_progress, finished, paused, dropped");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return bulkChange(app, self, args, *options);
  };
  return command;
}

}  // namespace plovrin
