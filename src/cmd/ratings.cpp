// The `ratings` group: listing, changing and deleting the ratings of one topic.
#include <fmt/format.h>

#include <ostream>

#include "api/library.h"
#include "cmd/commands.h"
#include "cmd/rating_flags.h"
#include "cmd/topic_print.h"
#include "frame/app.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"

namespace plovrin {
namespace {

constexpr const char* kEditLongHelp =
    "Change one of your ratings, named by its id (plovrin ratings list shows them) or latest, the first "
    "one that list shows. Only what\n"
    "is given changes.";

// Hands emit three forms of the same ratings: the JSON, the bare ids for -q and a function that
// prints the table. The ids keep the order of topic.Ratings.
Status listRatings(App& app, cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  const api::TopicDetail& topic = opened.Topic;
  std::vector<std::string> ids;
  ids.reserve(topic.Ratings.size());
  for (const auto& rating : topic.Ratings) ids.push_back(rating.ID);
  return app.Output.emit(toJSON(topic.Ratings), ids, [&]() -> Status {
    if (topic.Ratings.empty()) {
      // Goes to the error stream, so a pipe reading the output gets nothing rather than a
      // sentence.
      app.Err << "Not rated yet.\n";
      return ok();
    }
    return ratingsTable(app.Out, topic);
  });
}

// Mistakes in the flags stop the command before any request. After that the topic is read for two
// things: the current rating, which merge starts from so that unchanged values are kept, and the
// scale's dimensions, against which --dim names are matched.
Status editRating(App& app, cli::Command& command, const cli::Args& args, ratingFlags& flags) {
  // Must come first: until it runs, scoreGiven and noteGiven are false whatever was typed, and
  // --score 9 alone would be refused as no change.
  flags.readChanges(command);
  if (!flags.scoreGiven && !flags.noteGiven && !flags.dateGiven(command) && flags.dims.empty()) {
    return usageErrorf("give what to change: --score, --dim, --date, --undated or --note");
  }
  PLOVRIN_CHECK(flags.checkChange());
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  const api::TopicDetail& topic = opened.Topic;
  // Gives the whole rating, not just its id, and turns latest into a real one; an id the topic
  // doesn't have ends the command here, before the update.
  PLOVRIN_TRY(auto current, ratingID(topic, args[2]));
  PLOVRIN_TRY(auto input, flags.merge(app, current, topic.Dimensions));
  PLOVRIN_TRY(auto saved, api::UpdateRating(*app.Client, command.context(), opened.categoryID, opened.topicID,
                                            current.ID, input));
  const api::Rating& rating = saved.Value;
  const bool dated = rating.ExperiencedAt && !rating.ExperiencedAt->empty();
  changeReport report;
  report.Outcome = saved.Outcome;
  report.kind = "rating";
  report.value = RawJSON(toJSON(rating));
  // The id is the one that was looked up; score and date come from the reply, so the line tells
  // what the service answered.
  report.text = fmt::format("Saved rating {} of {}: {}, {}.", current.ID, topic.Name,
                            ui::Score(topic.ScaleMin, topic.ScaleMax, rating.Score),
                            dated ? *rating.ExperiencedAt : "undated");
  return app.Output.done(report);
}

Status deleteRating(App& app, cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  // The request needs a real id, so latest is looked up in the topic first; with no match nothing
  // is deleted.
  PLOVRIN_TRY(auto rating, ratingID(opened.Topic, args[2]));
  PLOVRIN_TRY(auto outcome, api::DeleteRating(*app.Client, command.context(), opened.categoryID,
                                              opened.topicID, rating.ID));
  changeReport report;
  report.Outcome = outcome;
  // Printed for a reply that brings no message of its own, such as an empty object.
  report.fallback = "Rating deleted.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newRatingsListCommand(App& app) {
  auto command = subcommand("list <category> <topic>", "List every time you rated a topic, newest first",
                            "  plovrin ratings list films \"Past Lives\"\n"
                            "  plovrin ratings list films \"Past Lives\" -q | head -1",
                            cli::exactArgs(2));
  command->aliases = {"history"};
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args& args) { return listRatings(app, self, args); };
  return command;
}

std::unique_ptr<cli::Command> newRatingsEditCommand(App& app) {
  // Shared with the run closure, because the flags registered below write into it when the command
  // line is parsed, after this function has returned.
  auto flags = std::make_shared<ratingFlags>();
  auto command = subcommand(
      "edit <category> <topic> <rating|latest>", "Change one of your ratings: its score, date or note",
      "  plovrin ratings edit films \"Past Lives\" latest --score 9\n"
      "  plovrin ratings edit films \"Past Lives\" k3x9q2ab --date 2026-09-30 --note \"Saw it at the "
      "festival\"",
      cli::exactArgs(3));
  command->longHelp = kEditLongHelp;
  flags->registerScore(*command, "score", "a new score");
  flags->registerDetails(*command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return editRating(app, self, args, *flags);
  };
  return command;
}

std::unique_ptr<cli::Command> newRatingsDeleteCommand(App& app) {
  auto command = subcommand("delete <category> <topic> <rating|latest>",
                            "Move one rating to the trash; the topic's other ratings stay",
                            "  plovrin ratings delete films \"Past Lives\" latest", cli::exactArgs(3));
  command->run = [&app](cli::Command& self, const cli::Args& args) { return deleteRating(app, self, args); };
  return command;
}

}  // namespace

// The subcommands capture app by reference, so it must outlive the returned group.
std::unique_ptr<cli::Command> newRatingsCommand(App& app) {
  auto ratings = group("ratings", "The times you rated a topic: list, change or delete one", {"rating"});
  ratings->add(newRatingsListCommand(app));
  ratings->add(newRatingsEditCommand(app));
  ratings->add(newRatingsDeleteCommand(app));
  return ratings;
}

}  // namespace plovrin
