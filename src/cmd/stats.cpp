// `plovrin stats`: what the user's ratings of a period add up to.
#include <nlohmann/json.hpp>

#include "api/activity.h"
#include "cmd/commands.h"
#include "cmd/recap_print.h"
#include "frame/app.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/table.h"

namespace plovrin {
namespace {

// Fetches the stats of a period and prints them as JSON or as a headline with a table of top
// categories. The command checks the sign-in, asks the service, offers the result to the JSON
// printer and comes to printStats only if that printed nothing. With no top categories the output
// ends after the headline, without an empty table.
Status printStats(App& app, const api::Stats& stats) {
  printHeadline(app.Out, stats.Headline);
  if (stats.TopCategories.empty()) return ok();
  app.Out << '\n';
  std::vector<std::vector<std::string>> rows;
  rows.reserve(stats.TopCategories.size());
  for (const auto& category : stats.TopCategories) {
    // A category without an average gets a blank cell, so it cannot be mistaken for a score of 0.
    rows.push_back({category.Name, std::to_string(category.Ratings),
                    category.Average ? ui::Score(1, 10, *category.Average) : ""});
  }
  return ui::Table(app.Out, {"TOP CATEGORY", "RATINGS", "AVERAGE (OF 10)"}, rows);
}

}  // namespace

std::unique_ptr<cli::Command> newStatsCommand(App& app) {
  auto command = subcommand("stats", "Your stats: ratings, average score, streaks and top categories",
                            "  plovrin stats\n"
                            "  plovrin stats --period 2025 --json",
                            cli::noArgs());
  auto period = std::make_shared<std::string>();
  command->flags().addString("period", 0, period.get(), "",
                             "this_year, last_year, all, or a year such as 2025 (default this_year)");
  command->run = [&app, period](cli::Command& self, const cli::Args&) -> Status {
    PLOVRIN_CHECK(app.requireSignIn());
    // The period goes out as typed, and as empty text when the flag is absent; it is not checked
    // here.
    PLOVRIN_TRY(auto stats, api::GetStats(*app.Client, self.context(), *period));
    PLOVRIN_TRY(bool printed, app.Output.printJSON(toJSON(stats)));
    // Stops here once the JSON is out, or the plain text would follow it and spoil it for a
    // parser.
    if (printed) return ok();
    return printStats(app, stats);
  };
  return command;
}

}  // namespace plovrin
