// `plovrin report`: flags a note, profile, collection or topic that breaks the rules to the people
// who run the service.
#include <fmt/format.h>

#include "api/feedback.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"

namespace plovrin {
namespace {

// The five reasons and four kinds named here are the same words that reportContent checks for, so
// a word added there needs its place in this text too.
constexpr const char* kReportLongHelp =
    "Report something you can see that breaks the rules: a note, a profile (by username), a collection\n"
    "or a topic (by id). --reason is spam, harassment, inappropriate, copyright or other.";

struct reportOptions {
  std::string reason;   // --reason
  std::string details;  // --details
};

// The two word lists are checked first, then the details are taken, then the sign-in is asked for,
// so a mistyped kind or reason ends the run before stdin is read or the service is called. Both
// args[0] and args[1] are read without a size check here; the command's exactArgs(2) is what makes
// that hold.
Status reportContent(App& app, const cli::Command& command, const cli::Args& args,
                     const reportOptions& options) {
  const std::string& kind = args[0];
  PLOVRIN_CHECK(oneOf("what is reported", kind, {"note", "profile", "collection", "topic"}));
  // A run without --reason comes here with the flag's empty default, which is none of the five
  // words.
  PLOVRIN_CHECK(
      oneOf("--reason", options.reason, {"spam", "harassment", "inappropriate", "copyright", "other"}));
  PLOVRIN_TRY(auto details, app.text(options.details));
  PLOVRIN_CHECK(app.requireSignIn());
  // A profile is named by its username, which people write with the "@" of a mention.
  std::string_view target = args[1];
  // One "@" goes and no more: "@spammer42" becomes "spammer42", "@@x" becomes "@x". This happens
  // for each kind, not just profiles. The view points into args[1] and is copied into a string for
  // the call.
  if (target.starts_with('@')) target.remove_prefix(1);
  PLOVRIN_TRY(auto outcome, api::Report(*app.Client, command.context(), kind, std::string(target),
                                        options.reason, details));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Reported. Thank you.";
  return app.Output.done(report);
}

}  // namespace

std::unique_ptr<cli::Command> newReportCommand(App& app) {
  auto command = subcommand(
      "report <note|profile|collection|topic> <id> --reason <reason>",
      "Report a note, profile, collection or topic to the Plovrin team",
      "  plovrin report note n7k2p9qx --reason spam\n"
      "  plovrin report profile @spammer42 --reason harassment --details \"Insults in every note\"",
      cli::exactArgs(2));
  command->longHelp = kReportLongHelp;
  // The flags write through raw pointers into this struct, and the run function below holds a
  // share of it, so it outlives this function.
  auto options = std::make_shared<reportOptions>();
  auto& flags = command->flags();
  flags.addString("reason", 0, &options->reason, "", "spam, harassment, inappropriate, copyright or other");
  flags.addString("details", 0, &options->details, "", "what is wrong (- reads it from stdin)");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return reportContent(app, self, args, *options);
  };
  return command;
}

}  // namespace plovrin
