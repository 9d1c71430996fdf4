// `plovrin profiles view` and `compare`: who someone is, their counts and latest ratings, and
// where the user's ratings agree with theirs. Public lists, the showcase and the details of a
// comparison are in --json only.
#include "cmd/profiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "api/social.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/username.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/score.h"
#include "ui/table.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// Ratings on a category whose scale the service leaves out are shown out of 10.
constexpr int kDefaultScaleMax = 10;

// "1 category", "2 categories".
std::string counted(std::int64_t number, std::string_view noun) {
  // Zero takes the plural like any other number, as in "0 ratings".
  if (number == 1) return fmt::format("1 {}", noun);
  return fmt::format("{} {}", number, ui::plural(noun));
}

std::vector<std::string> recentRatingRow(const api::ProfileRating& rating) {
  // Stands for a date that is missing and for one sent as an empty string; both occur in replies.
  std::string date = "undated";
  if (rating.ExperiencedAt && !rating.ExperiencedAt->empty()) date = firstChars(*rating.ExperiencedAt, 10);
  // A rating of 7.5 without a scale is shown as 7.5/10, while 85 with a scale of 100 becomes
  // 85/100.
  return {date, rating.Topic, rating.Category,
          ui::Score(1, rating.ScaleMax.value_or(kDefaultScaleMax), rating.Score)};
}

Status printProfile(App& app, const api::Profile& profile) {
  app.Out << fmt::format("{} (@{})\n", profile.User.Name, profile.User.Username);
  // An absent bio and an empty one both leave the line out. The line breaks inside a bio are kept,
  // so it may take several lines.
  if (profile.User.Bio && !profile.User.Bio->empty()) app.Out << *profile.User.Bio << '\n';
  // "none", or nothing at all, is no relationship to speak of.
  if (profile.ConnectionStatus && !isBlank(*profile.ConnectionStatus) &&
      *profile.ConnectionStatus != "none") {
    // A copy, because the profile is const and the underscores have to go: "request_sent" is
    // printed as "You are request sent."
    std::string status = *profile.ConnectionStatus;
    std::replace(status.begin(), status.end(), '_', ' ');
    app.Out << fmt::format("You are {}.\n", status);
  }
  // This line is printed even when the counts are all zero, and the blank line before it sets it
  // off from whatever lines came above.
  const auto& stats = profile.Stats;
  app.Out << fmt::format("\n{}, {}, {}, {}.\n", counted(stats.Categories, "category"),
                         counted(stats.Topics, "topic"), counted(stats.Ratings, "rating"),
                         counted(stats.Collections, "collection"));
  // Leaves before the blank line and the headings, so a person without ratings gets no empty
  // table.
  if (profile.RecentRatings.empty()) return ok();
  std::vector<std::vector<std::string>> rows;
  for (const auto& rating : profile.RecentRatings) rows.push_back(recentRatingRow(rating));
  app.Out << '\n';
  return ui::Table(app.Out, {"DATE", "RECENTLY RATED", "CATEGORY", "SCORE"}, rows);
}

// The username is checked first, so a mistake in it is reported even when signed out. The form
// without "@" goes into the request: both "@mara" and "mara" ask for mara. The client is
// dereferenced only after the sign-in check has passed.
Status viewProfile(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_TRY(auto username, usernameArg(given));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto profile, api::GetProfile(*app.Client, command.context(), username));
  // No ids are handed over, as the command has no -q. The callback refers to the local `profile`,
  // so it is good only while this call runs.
  return app.Output.emit(toJSON(profile), {}, [&] { return printProfile(app, profile); });
}

Status printComparison(App& app, const api::Comparison& comparison) {
  const auto& taste = comparison.Taste;
  app.Out << fmt::format("You and {} rated {} of the same things.\n", comparison.Person.Name, taste.Overlap);
  // Without a figure the sentence is left out instead of claiming 0%. The figure is already a
  // percentage and is rounded to a whole one: 82.6 gives 83% and 66.4 gives 66%.
  if (taste.Agreement) {
    app.Out << fmt::format("You agree {:.0f}% of the time{}.\n", *taste.Agreement,
                           taste.Reliable ? "" : " (too few in common to be sure)");
  }
  // The lists are only counted here, and their entries may have any shape; --json passes them on.
  // The nouns are fixed, so one disagreement reads "1 disagreements".
  app.Out << fmt::format(
      "{} agreements, {} disagreements, {} they loved that you have not rated. --json lists them.\n",
      taste.Agreements.size(), taste.Disagreements.size(), taste.TheyLoved.size());
  return ok();
}

Status compareTaste(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_TRY(auto username, usernameArg(given));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto comparison, api::Compare(*app.Client, command.context(), username));
  return app.Output.emit(toJSON(comparison), {}, [&] { return printComparison(app, comparison); });
}

using personStep = Status (*)(App&, const cli::Command&, const std::string&);

// Both commands differ in their texts and in `step` alone. Exactly one argument is required, which
// makes args[0] valid. `step` is copied into the callback but `app` is held by reference, so it
// must outlive the command.
std::unique_ptr<cli::Command> newPersonCommand(App& app, std::string use, std::string shortHelp,
                                               std::string example, personStep step) {
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example), cli::exactArgs(1));
  command->run = [&app, step](cli::Command& self, const cli::Args& args) { return step(app, self, args[0]); };
  return command;
}

}  // namespace

// The order of the `add` calls puts view ahead of compare, and commands added by a caller come
// after them.
std::unique_ptr<cli::Command> newProfilesCommand(App& app) {
  auto profiles = group("profiles", "People's profiles, taste comparisons and published recaps", {"profile"});
  profiles->add(newPersonCommand(
      app, "view <username>", "Show someone's profile: who they are, their public lists and latest ratings",
      "  plovrin profiles view mara", viewProfile));
  profiles->add(newPersonCommand(app, "compare <username>",
                                 "Compare your taste with someone's: where you agree and where you do not",
                                 "  plovrin profiles compare @mara", compareTaste));
  return profiles;
}

}  // namespace plovrin
