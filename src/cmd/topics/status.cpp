// `topics status` and `topics progress`: where one stands with a topic, and how far along.
#include <fmt/format.h>

#include <cmath>

#include "api/tracking.h"
#include "cmd/commands.h"
#include "cmd/topic_print.h"
#include "cmd/topics/topics.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kStatusLongHelp =
    "Set your status on a topic: planned, in_progress, finished, paused or dropped. none takes the\n"
    "status and any progress off, so the topic is no longer tracked. Changes show in the topic's notes.";

constexpr const char* kProgressLongHelp =
    "Record how far you are with a topic: --current of --total, counted in --unit (episode, page,\n"
    "chapter, hour, percent or item). Only what is given changes.";

// ---- topics status --------------------------------------------------------------------------

Status setStatus(App& app, cli::Command& command, const cli::Args& args) {
  // In range because the command takes exactly three arguments.
  const std::string& status = args[2];
  if (status != "none") {
    // A copy, so that "none" can be added without touching the shared list. "none" is a word of
    // this command and is never sent as a status: it leads to ClearStatus.
    std::vector<std::string> allowed = trackingStatuses();
    allowed.push_back("none");
    // Checked before the topic is looked up, so a wrong word is a usage error even when signed
    // out, and costs no request. The comparison is exact: "Finished" is refused.
    PLOVRIN_CHECK(oneOf("the status", status, std::move(allowed)));
  }
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  changeReport report;
  // Set for both outcomes. Clearing leaves the value unset, and the JSON output then shows
  // "tracking": null.
  report.kind = "tracking";
  if (status == "none") {
    PLOVRIN_CHECK(api::ClearStatus(*app.Client, command.context(), ids.categoryID, ids.topicID));
    report.fallback = "No longer tracked.";
    return app.Output.done(report);
  }
  PLOVRIN_TRY(auto tracking,
              api::SetStatus(*app.Client, command.context(), ids.categoryID, ids.topicID, status));
  // No Outcome is put in the report, so this text is printed even when the service replies with a
  // message of its own.
  report.fallback = fmt::format("Status: {}.", status);
  report.value = RawJSON(toJSON(tracking));
  return app.Output.done(report);
}

// ---- topics progress ------------------------------------------------------------------------

struct progressOptions {
  // These zeros do not mean "not given": setProgress asks command.changed for each flag, so that
  // --current 0 is sent as a real zero.
  double current = 0;
  double total = 0;
  std::string unit;
};

// The flag parser reads "nan" and "inf" as numbers, which JSON cannot carry: they would go out as
// null and clear the progress instead of setting it.
Status checkFinite(std::string_view flag, double value) {
  // False for NaN and both infinities. Negative numbers pass.
  if (std::isfinite(value)) return ok();
  return usageErrorf("--{} must be a number, like 120, got {}", flag, value);
}

// All the flags are checked before the topic is resolved, so a bad value fails without a request.
// Fields of the input left empty are not sent, which is how --total alone leaves the current value
// and the unit as they are.
Status setProgress(App& app, cli::Command& command, const cli::Args& args, const progressOptions& options) {
  api::ProgressInput input;
  if (command.changed("current")) {
    PLOVRIN_CHECK(checkFinite("current", options.current));
    input.Current = options.current;
  }
  if (command.changed("total")) {
    PLOVRIN_CHECK(checkFinite("total", options.total));
    input.Total = options.total;
  }
  if (command.changed("unit")) {
    static const std::vector<std::string> units = {"episode", "page", "chapter", "hour", "percent", "item"};
    // Units match exactly: "pages" is refused, "page" is accepted.
    PLOVRIN_CHECK(oneOf("--unit", options.unit, units));
    input.Unit = options.unit;
  }
  if (!input.Current && !input.Total && !input.Unit) return usageErrorf("give --current, --total or --unit");
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto tracking,
              api::SetProgress(*app.Client, command.context(), ids.categoryID, ids.topicID, input));
  changeReport report;
  // Built from the service's reply, not from the flags, so it can show a total saved earlier.
  // progressOf brings its own leading blanks: "Progress saved:  120/412 page.", or "Progress
  // saved:." when only a total is known. This goes in text and not in fallback, and the message in
  // the JSON output stays empty.
  report.text = fmt::format("Progress saved:{}.", progressOf(tracking));
  report.kind = "tracking";
  report.value = RawJSON(toJSON(tracking));
  return app.Output.done(report);
}

}  // namespace

// The handler keeps a reference to app, so the App must outlive the command.
std::unique_ptr<cli::Command> newTopicsStatusCommand(App& app) {
  auto command = subcommand("status <category> <topic> <planned|in_progress|finished|paused|dropped|none>",
                            "Set where you stand with a topic, or none to stop tracking it",
                            "  plovrin topics status books Piranesi in_progress\n"
                            "  plovrin topics status books Piranesi none",
                            cli::exactArgs(3));
  command->longHelp = kStatusLongHelp;
  command->run = [&app](cli::Command& self, const cli::Args& args) { return setStatus(app, self, args); };
  return command;
}

std::unique_ptr<cli::Command> newTopicsProgressCommand(App& app) {
  // Shared because the options must outlive this function: the flags are given plain pointers to
  // the fields, and the handler reads them when the command runs.
  auto options = std::make_shared<progressOptions>();
  auto command =
      subcommand("progress <category> <topic>", "Record how far you are: a page, an episode, a share",
                 "  plovrin topics progress books Piranesi --current 120 --total 412 --unit page\n"
                 "  plovrin topics progress shows \"Cowboy Bebop\" --current 7",
                 cli::exactArgs(2));
  command->longHelp = kProgressLongHelp;
  auto& flags = command->flags();
  flags.addDouble("current", 0, &options->current, 0, "how far you are");
  flags.addDouble("total", 0, &options->total, 0, "how far there is to go in all");
  flags.addString("unit", 0, &options->unit, "",
                  "what is counted: episode, page, chapter, hour, percent, item");
  // Capturing the shared pointer by value keeps the options alive as long as the handler. A
  // reference to the local variable would dangle once this function returns.
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return setProgress(app, self, args, *options);
  };
  return command;
}

}  // namespace plovrin
