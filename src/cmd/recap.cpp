// `plovrin recap`: the user's year in review, and publishing it on their profile or taking it
// back; and `profiles recap`, the recap someone else published.
#include "cmd/recap.h"

#include <nlohmann/json.hpp>

#include "api/activity.h"
#include "cmd/commands.h"
#include "cmd/recap_print.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/username.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

// Shows and publishes yearly recaps. Each command resolves the year from its arguments and the
// app's clock, checks the sign-in and then makes one api call. The two that fetch a recap, the
// user's own or someone else's, print it through showRecap, while share and unshare are one
// handler told apart by a flag.
constexpr const char* kRecapLongHelp =
    "Your year in review, private ratings included. plovrin recap share publishes it on your\n"
    "profile; plovrin profiles recap shows someone else's published one.";

// printJSON tells whether it wrote anything; if it did, the function stops there so that the
// readable form does not follow the JSON.
Status showRecap(App& app, const api::Recap& recap) {
  PLOVRIN_TRY(bool printed, app.Output.printJSON(toJSON(recap)));
  if (printed) return ok();
  return printRecap(app.Out, recap);
}

Status shareRecap(App& app, const cli::Command& command, const cli::Args& args, bool shared) {
  // Before the sign-in check, so a bad year is reported even to a signed-out user.
  PLOVRIN_TRY(int year, yearArg(args, app.Now()));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto outcome, api::ShareRecap(*app.Client, command.context(), year, shared));
  changeReport report;
  report.Outcome = outcome;
  // Serves share and unshare alike, so the wording has to fit both.
  report.fallback = "Saved.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newShareCommand(App& app, bool shared) {
  auto command = subcommand(
      shared ? "share [year]" : "unshare [year]",
      shared ? "Publish your recap of a year on your profile" : "Make your recap of a year private again",
      shared ? "  plovrin recap share 2025" : "  plovrin recap unshare 2025", cli::maximumArgs(1));
  // `shared` is captured by value because the closure runs after this function has returned.
  command->run = [&app, shared](cli::Command& self, const cli::Args& args) {
    return shareRecap(app, self, args, shared);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newRecapCommand(App& app) {
  auto command = subcommand("recap [year]", "Your year in review (this year unless one is given)",
                            "  plovrin recap\n"
                            "  plovrin recap 2025 --json",
                            cli::maximumArgs(1));
  command->longHelp = kRecapLongHelp;
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    PLOVRIN_TRY(int year, yearArg(args, app.Now()));
    PLOVRIN_CHECK(app.requireSignIn());
    PLOVRIN_TRY(auto recap, api::GetRecap(*app.Client, self.context(), year));
    return showRecap(app, recap);
  };
  // These sit beside the optional year: `recap 2025` shows a recap, `recap share 2025` publishes
  // it.
  command->add(newShareCommand(app, true));
  command->add(newShareCommand(app, false));
  return command;
}

std::unique_ptr<cli::Command> newProfilesRecapCommand(App& app) {
  auto command = subcommand("recap <username> [year]",
                            "Show the recap someone published of a year (this year unless given)",
                            "  plovrin profiles recap @robin 2025", cli::rangeArgs(1, 2));
  command->run = [&app](cli::Command& self, const cli::Args& args) -> Status {
    // Skips the username so that yearArg sees the same shape as in `recap`: "@robin 2025" leaves
    // {"2025"}, and "@robin" alone leaves an empty list, meaning this year. rangeArgs(1, 2)
    // guarantees the first argument, without which begin() + 1 would be out of range.
    PLOVRIN_TRY(int year, yearArg(cli::Args(args.begin() + 1, args.end()), app.Now()));
    // Checked after the year, so if both are wrong the year's error is the one shown.
    PLOVRIN_TRY(auto username, usernameArg(args[0]));
    PLOVRIN_CHECK(app.requireSignIn());
    PLOVRIN_TRY(auto recap, api::SharedRecap(*app.Client, self.context(), username, year));
    return showRecap(app, recap);
  };
  return command;
}

}  // namespace plovrin
