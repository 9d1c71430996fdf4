// The `topics` group and its commands list, view, add, edit, delete and move. A topic is always
// named by its category and then itself.
#include "cmd/topics/topics.h"

#include <fmt/format.h>

#include "api/library.h"
#include "cmd/commands.h"
#include "cmd/rating_flags.h"
#include "cmd/topic_print.h"
#include "frame/app.h"
#include "frame/output_stream.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kTopicsAddLongHelp =
    "Add a topic to a category. Words after the category make up the name. With --rate (or --dim on a\n"
    "scale with dimensions) it is rated in the same step. It starts as visible as its category,\n"
    "unless --visibility says otherwise. --cover takes an image file, an http(s) address or - for stdin.";

constexpr const char* kTopicsEditLongHelp =
    "Change a topic. Only what is given changes. Its cover is changed with `topics cover`.";

constexpr const char* kVisibilityHelp =
    "who can see it: private, friends, unlisted or everyone (in a space: space_members, unlisted or "
    "everyone)";

// ---- list -----------------------------------------------------------------------------------

struct topicsListOptions {
  // The flags registered in newTopicsListCommand write into this query. Its Page field is not used
  // as it stands: listTopics sets it on a copy for each page it fetches.
  api::ListQuery query;
  paging pages;
};

// The four cells follow the header in listTopics: ID, NAME, SCORE, STATUS, so a new column has to
// be added in both places. Rating is optional, and it is its absence that prints "not rated", so a
// rating of 0 still shows as a score. A blank status becomes "-".
std::vector<std::string> topicRow(const api::Topic& topic) {
  std::string score = topic.Rating ? ui::Score(topic.ScaleMin, topic.ScaleMax, *topic.Rating) : "not rated";
  return {topic.ID, topic.Name, std::move(score), ui::orNone(topic.Status)};
}

// Checks the paging flags and the app first, then turns the category into an id, then streams.
// eachPage drives the loop: its first callback fetches one page, the second prints one topic, the
// third closes the page on the printer.
Status listTopics(App& app, cli::Command& command, const cli::Args& args, const topicsListOptions& options) {
  PLOVRIN_CHECK(app.ready(command, options.pages));
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto categoryID, app.Names.categoryID(ctx, args[0]));
  // Printed as the pages arrive: a category may hold a great many topics.
  ListPrinter printer(app.Output, {.header = {"ID", "NAME", "SCORE", "STATUS"}});
  PLOVRIN_TRY(auto page, eachPage<api::Topic>(
                             ctx, options.pages,
                             [&](const Context& c, int page, const api::EachItem<api::Topic>& each) {
                               // The options are const and shared by all pages, so the page number
                               // goes into a copy; sort, direction and search stay the same from
                               // page to page.
                               api::ListQuery query = options.query;
                               query.Page = page;
                               return api::EachTopic(*app.Client, c, categoryID, query, each);
                             },
                             [&](api::Topic& topic) {
                               // The row and the JSON are passed as functions, so the printer
                               // builds just the form it needs. The id goes along by itself
                               // because -q prints nothing else.
                               return printer.add([&] { return toJSON(topic); }, topic.ID,
                                                  [&] { return topicRow(topic); });
                             },
                             [&] { return printer.pageDone(); }));
  // These counts feed the hint after the table: page 1 of 2 with a total of 5 ends in "Page 1 of 2
  // (5 in all). Next: --page 2" on stderr.
  return printer.finish(page.Current, page.Last, page.Total);
}

std::unique_ptr<cli::Command> newTopicsListCommand(App& app) {
  // The flags keep plain pointers into this object, while the run function holds a share of it.
  // That share keeps the fields alive after this function returns; a local struct here would leave
  // the flags pointing at nothing. The other commands with flags do the same.
  auto options = std::make_shared<topicsListOptions>();
  auto command = subcommand(
      "list <category>", "List the topics of a category with your latest score",
      "  plovrin topics list films\n"
      "  plovrin topics list films --sort rating --all\n"
      "  plovrin topics list books -q | while read -r id; do plovrin topics status books \"$id\" planned; "
      "done",
      cli::exactArgs(1));
  listFlags(*command, options->query, options->pages);
  command->flags().addString("sort", 0, &options->query.Sort, "", "order: recent, name, rating, rated");
  command->flags().addString("direction", 0, &options->query.Direction, "", "asc or desc");
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return listTopics(app, self, args, *options);
  };
  return command;
}

// ---- view -----------------------------------------------------------------------------------

std::unique_ptr<cli::Command> newTopicsViewCommand(App& app) {
  auto command =
      subcommand("view <category> <topic>", "Show a topic, your status on it and every time you rated it",
                 "  plovrin topics view films \"Past Lives\"", cli::exactArgs(2));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    // openTopic yields the full topic along with its ids, so both the JSON and the text below come
    // from this one result and no second read is needed.
    PLOVRIN_TRY(auto opened, app.Names.openTopic(self, args[0], args[1]));
    return app.Output.emit(toJSON(opened.Topic), {}, [&] { return printTopic(app.Out, opened.Topic); });
  };
  return command;
}

// ---- add ------------------------------------------------------------------------------------

struct addOptions {
  std::string description;
  std::string visibility;
  std::string status;
  std::string cover;
  ratingFlags rating;
};

// Puts one space between words: "Past" and "Lives" become "Past Lives". The space depends on what
// is joined so far, not on the position, so empty words at the front add nothing, while an empty
// word in the middle leaves two spaces. An empty range gives an empty string.
std::string joinWords(cli::Args::const_iterator first, cli::Args::const_iterator last) {
  std::string joined;
  for (auto word = first; word != last; ++word) {
    if (!joined.empty()) joined += ' ';
    joined += *word;
  }
  return joined;
}

// Everything that can fail on the user's side comes before the one request that creates the topic:
// flag checks, sign-in, the category, then the description, rating and cover. A bad value
// therefore leaves no half-made topic behind. The options are not const because the rating flags
// record in them which flags were given.
Status addTopic(App& app, cli::Command& command, const cli::Args& args, addOptions& options) {
  ratingFlags& rating = options.rating;
  // Must run before scoreGiven and dims are read. An empty --rate counts as given, so it is
  // refused as a bad number instead of being taken for no rating.
  rating.readChanges(command);
  const bool rated = rating.scoreGiven || !rating.dims.empty();
  if (rated) PLOVRIN_CHECK(rating.check());
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto categoryID, app.Names.categoryID(ctx, args[0]));
  // The whole category is needed, not just its id: its visibility is the default for the topic and
  // its dimensions decide how --dim is read.
  PLOVRIN_TRY(auto category, api::GetCategory(*app.Client, ctx, categoryID));

  const std::string name = joinWords(args.begin() + 1, args.end());
  // In a category seen by friends, a topic added without --visibility is sent as "friends"; with
  // --visibility private it is sent as "private".
  const std::string& visibility = options.visibility.empty() ? category.Visibility : options.visibility;
  // Only the first of these given as "-" may read stdin, in this order.
  PLOVRIN_TRY(auto description, app.text(options.description));
  std::optional<api::RatingInput> input;
  if (rated) {
    // The dimensions of the category are known by now, so --dim Story=9 on a scale without
    // dimensions stops here, before the cover is read or anything is sent. A note given as "-"
    // takes stdin at this step.
    PLOVRIN_TRY(auto built, rating.input(app, category.Dimensions));
    input = std::move(built);
  }
  std::optional<api::File> cover;
  if (!options.cover.empty()) {
    PLOVRIN_TRY(auto file, app.upload(ctx, options.cover, "cover"));
    cover = std::move(file);
  }

  // Topic, rating and cover travel in one request, so they are not created in separate steps.
  // Without a rating or a cover the matching optional stays empty. The cover is moved and must not
  // be used afterwards.
  PLOVRIN_TRY(auto added, api::AddTopic(*app.Client, ctx, categoryID, name, description, visibility,
                                        options.status, std::move(cover), input));
  const api::TopicDetail& topic = added.Value;
  std::string text = fmt::format("Added {} ({})", topic.Name, topic.ID);
  // Goes by the ratings in the reply, not by the flags, so the sentence tells what was stored. A 9
  // on a scale up to 10 ends in "9.0/10".
  if (!topic.Ratings.empty()) {
    text += ", rated " + ui::Score(topic.ScaleMin, topic.ScaleMax, topic.Ratings.front().Score);
  }
  changeReport report;
  report.Outcome = added.Outcome;
  report.text = text + ".";
  report.kind = "topic";
  report.value = RawJSON(toJSON(topic));
  // With -q this id is all that is printed, which lets a script pass it on to the next command.
  report.ids = {topic.ID};
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newTopicsAddCommand(App& app) {
  auto options = std::make_shared<addOptions>();
  auto command =
      subcommand("add <category> <name>", "Add a topic to a category, and rate it at once with --rate",
                 "  plovrin topics add films Past Lives\n"
                 "  plovrin topics add films \"Perfect Days\" --rate 9 --note \"Quiet and kind\"\n"
                 "  plovrin topics add books Piranesi --status planned --cover piranesi.jpg -q",
                 cli::minimumArgs(2));
  command->aliases = {"create"};
  command->longHelp = kTopicsAddLongHelp;
  auto& flags = command->flags();
  flags.addString("description", 0, &options->description, "", "a description (- reads it from stdin)");
  flags.addString("visibility", 0, &options->visibility, "",
                  std::string(kVisibilityHelp) + " (default: as its category)");
  flags.addString("status", 0, &options->status, "",
                  "your status on it: planned, in_progress, finished, paused, dropped");
  flags.addString("cover", 0, &options->cover, "",
                  "a cover image: a file, an http(s) address, or - for stdin");
  options->rating.registerScore(*command, "rate", "rate it at once with this score");
  options->rating.registerDetails(*command);
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return addTopic(app, self, args, *options);
  };
  return command;
}

// ---- edit -----------------------------------------------------------------------------------

struct editOptions {
  // An empty string here may mean "not given" or "make it empty". editTopic tells them apart by
  // asking the command whether the flag was changed, never by looking at the value.
  std::string name;
  std::string description;
  std::string visibility;
};

Status editTopic(App& app, cli::Command& command, const cli::Args& args, const editOptions& options) {
  const bool name = command.changed("name");
  const bool description = command.changed("description");
  const bool visibility = command.changed("visibility");
  // Comes before the topic is opened, so a call without changes gets its usage error even when
  // nobody is signed in.
  if (!name && !description && !visibility) {
    return usageErrorf("give what to change: --name, --description or --visibility");
  }
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  const api::TopicDetail& topic = opened.Topic;
  // The whole topic goes back: what is not sent would be cleared.
  api::TopicFields fields = {
      {"name", topic.Name},
      {"description", topic.Description},
      {"visibility", topic.Visibility},
  };
  // Lays the given flags over the current values. With --name "Past Lives (2023)" and --visibility
  // private, the old description is sent back along with the two new values.
  if (name) fields["name"] = options.name;
  if (visibility) fields["visibility"] = options.visibility;
  if (description) {
    // An explicit "" stays in the fields as an empty string and clears the description; "-" is
    // replaced by what stdin holds.
    PLOVRIN_TRY(auto text, app.text(options.description));
    fields["description"] = std::move(text);
  }
  // The last argument is the cover; without one the request carries no image. coverTopic in
  // upkeep.cpp makes the same call with an image in that place.
  PLOVRIN_TRY(auto saved, api::SaveTopic(*app.Client, command.context(), opened.categoryID, opened.topicID,
                                         fields, std::nullopt));
  changeReport report;
  report.Outcome = saved.Outcome;
  report.fallback = "Topic saved.";
  report.kind = "topic";
  report.value = RawJSON(toJSON(saved.Value));
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newTopicsEditCommand(App& app) {
  auto options = std::make_shared<editOptions>();
  auto command = subcommand("edit <category> <topic>", "Change a topic's name, description or visibility",
                            "  plovrin topics edit films \"Past Lives\" --name \"Past Lives (2023)\"\n"
                            "  cat review.md | plovrin topics edit films \"Past Lives\" --description -",
                            cli::exactArgs(2));
  command->longHelp = kTopicsEditLongHelp;
  auto& flags = command->flags();
  flags.addString("name", 0, &options->name, "", "a new name");
  flags.addString("description", 0, &options->description, "",
                  "a new description (- reads it from stdin, \"\" clears it)");
  flags.addString("visibility", 0, &options->visibility, "", kVisibilityHelp);
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return editTopic(app, self, args, *options);
  };
  return command;
}

// ---- delete and move ------------------------------------------------------------------------

std::unique_ptr<cli::Command> newTopicsDeleteCommand(App& app) {
  auto command = subcommand("delete <category> <topic>", "Move a topic and its rating history to the trash",
                            "  plovrin topics delete films \"Old film\"", cli::exactArgs(2));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    // The two ids are enough to delete, so the topic itself is not opened; when ids are given on
    // the command line, no request reads the topic.
    PLOVRIN_TRY(auto ids, app.Names.resolveTopic(self, args[0], args[1]));
    PLOVRIN_TRY(auto outcome, api::DeleteTopic(*app.Client, self.context(), ids.categoryID, ids.topicID));
    changeReport report;
    // The outcome carries the service's message and the trash item behind the undo hint. The
    // fallback is printed when there is no message.
    report.Outcome = outcome;
    report.fallback = "Topic deleted.";
    return app.Output.done(report);
  };
  return command;
}

std::unique_ptr<cli::Command> newTopicsMoveCommand(App& app) {
  auto command =
      subcommand("move <category> <topic> <to-category>", "Move a topic and its ratings to another category",
                 "  plovrin topics move films \"Cowboy Bebop\" shows", cli::exactArgs(3));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    PLOVRIN_TRY(auto ids, app.Names.resolveTopic(self, args[0], args[1]));
    PLOVRIN_TRY(auto target, app.Names.categoryID(self.context(), args[2]));
    PLOVRIN_TRY(auto moved, api::MoveTopic(*app.Client, self.context(), ids.categoryID, ids.topicID, target));
    changeReport report;
    report.Outcome = moved.Outcome;
    // Nothing here compares the two categories: the service is asked either way. A reply without a
    // message is taken to mean that nothing moved, which is what this sentence says; a real move
    // is told by the message.
    report.fallback = "The topic is already in that category.";
    report.kind = "topic";
    report.value = RawJSON(toJSON(moved.Value));
    return app.Output.done(report);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newTopicsCommand(App& app) {
  // The extra name "topic" makes `topic list` work like `topics list`. A new sub-command is
  // reachable once it is added below, and if it is made in another file it must be declared in
  // topics.h too.
  auto topics = group("topics", "The topics in your categories: add, change, track and tidy them", {"topic"});
  topics->add(newTopicsListCommand(app));
  topics->add(newTopicsViewCommand(app));
  topics->add(newTopicsAddCommand(app));
  topics->add(newTopicsEditCommand(app));
  topics->add(newTopicsDeleteCommand(app));
  topics->add(newTopicsMoveCommand(app));
  topics->add(newTopicsCopyCommand(app));
  topics->add(newTopicsCoverCommand(app));
  topics->add(newTopicsLinkCommand(app));
  topics->add(newTopicsUnlinkCommand(app));
  topics->add(newTopicsStatusCommand(app));
  topics->add(newTopicsProgressCommand(app));
  topics->add(newTopicsMergeCommand(app));
  topics->add(newTopicsBulkCommand(app));
  return topics;
}

}  // namespace plovrin
