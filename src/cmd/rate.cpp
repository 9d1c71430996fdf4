// `plovrin rate`: rating a topic (again); each rating keeps its own date.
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

constexpr const char* kRateLongHelp =
    "Rate a topic. Rating it again adds a rating with its own date; earlier ones stay.\n"
    "The score takes one decimal on scales of up to ten steps (7.5, 7.9), whole numbers on longer ones.\n"
    "On a scale with dimensions, --dim scores each one (all of them) and the overall score is their\n"
    "weighted average; a single score rates it overall instead.";

// The order matters: the checks that need only the command line run first, openTopic then makes
// the requests that find the topic, and input() comes after it because dimension names can be
// matched only against that topic's scale.
Status rate(App& app, cli::Command& command, const cli::Args& args, ratingFlags& flags) {
  flags.scoreGiven = args.size() == 3;
  flags.score = flags.scoreGiven ? args[2] : "";
  // The two sides are equal exactly when both or neither was given: with 8 and one --dim it
  // compares true with true, with neither it compares false with false.
  if (flags.scoreGiven == !flags.dims.empty()) {
    return usageErrorf("give a score, or --dim scores for each dimension");
  }
  PLOVRIN_CHECK(flags.check());
  PLOVRIN_TRY(auto opened, app.Names.openTopic(command, args[0], args[1]));
  const api::TopicDetail& topic = opened.Topic;
  PLOVRIN_TRY(auto input, flags.input(app, topic.Dimensions));
  PLOVRIN_TRY(auto rated,
              api::Rate(*app.Client, command.context(), opened.categoryID, opened.topicID, input));
  const api::Rating& rating = rated.Value;
  changeReport report;
  report.Outcome = rated.Outcome;
  report.kind = "rating";
  report.value = RawJSON(toJSON(rating));
  // The score comes from the reply, so a rating made of --dim scores shows the overall value the
  // service worked out.
  report.text = fmt::format("Rated {} {} (rating {}).", topic.Name,
                            ui::Score(topic.ScaleMin, topic.ScaleMax, rating.Score), rating.ID);
  return app.Output.done(report);
}

}  // namespace

std::unique_ptr<cli::Command> newRateCommand(App& app) {
  // The registered flags hold pointers into this struct and the run closure shares it, so it stays
  // alive after this function returns and parsing fills the same fields that rate reads.
  auto flags = std::make_shared<ratingFlags>();
  auto command = subcommand(
      "rate <category> <topic> [score]", "Rate a topic (again): each rating keeps its own date",
      "  plovrin rate films \"Past Lives\" 8.5\n"
      "  plovrin rate films-k7qm2x past-lives-a8b2c9 9 --date 2026-10-01 --note \"Better the second time\"\n"
      "  plovrin rate games \"Outer Wilds\" --dim Story=8 --dim Gameplay=10 --dim Look=9",
      cli::rangeArgs(2, 3));
  command->longHelp = kRateLongHelp;
  flags->registerDetails(*command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return rate(app, self, args, *flags);
  };
  return command;
}

}  // namespace plovrin
