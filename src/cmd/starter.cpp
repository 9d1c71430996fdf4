// `plovrin starter`: the first-run setup. It offers ready-made kinds of category, each with its
// dimensions (some chosen by default), and makes the user's first private categories from them.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "api/steam.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

// Builds the starter group: showing the state of the setup, listing its kinds, completing it and
// dismissing its reminder. Listing and completing both take their kinds from starterPresets, so a
// kind that is not listed is not accepted either. Completing parses the --dimensions pairs,
// fetches the kinds, settles the dimensions for each one asked for and then sends everything in a
// single call, so a mistake found on the way stops it before anything is made. Results go through
// app.Output, which chooses between JSON, quiet and plain output.
constexpr const char* kCompleteLongHelp =
    "Make a private category for each kind given (plovrin starter kinds lists them). Each is rated on\n"
    "the dimensions marked as chosen by default, unless --dimensions kind=key,key names others.";

// The kinds the setup offers, in the service's order; the service also lists kinds that are
// not for a first category.
Result<std::vector<api::StarterPreset>> starterPresets(App& app, const cli::Command& command) {
  // Comes before the fetch, so a signed-out user gets the sign-in error without a request being
  // made.
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto presets, api::StarterPresets(*app.Client, command.context()));
  // Erasing keeps the order of the rest. A kind dropped here is later refused by starterDimensions
  // just like one that does not exist.
  std::erase_if(presets, [](const api::StarterPreset& preset) { return !preset.Starter; });
  return presets;
}

// The dimension keys each kind is made with: those --dimensions names, else those chosen by
// default, else the first one (a category is rated on at least one dimension when it has any).
Result<api::StarterDimensions> starterDimensions(const std::vector<std::string>& kinds,
                                                 const std::map<std::string, std::string>& named,
                                                 const std::vector<api::StarterPreset>& presets) {
  // Keyed by kind, so a kind given twice ends up with one entry. A kind may also have no entry at
  // all: see the end of the loop.
  api::StarterDimensions chosen;
  for (const auto& kind : kinds) {
    // The comparison is exact, so "Game" does not find "game".
    auto preset = std::find_if(presets.begin(), presets.end(),
                               [&kind](const api::StarterPreset& offered) { return offered.Key == kind; });
    // One unknown kind fails the whole command, even when the kinds before it were fine.
    if (preset == presets.end()) {
      return usageErrorf("the setup offers no kind {}; plovrin starter kinds lists them", cli::goQuote(kind));
    }
    // Keys named for a kind replace its defaults altogether. Pairs for kinds not asked for are not
    // looked at: with "movie" and game=story, the pair has no effect.
    if (auto given = named.find(kind); given != named.end()) {
      std::vector<std::string> keys;
      std::size_t start = 0;
      // Splits at each comma and keeps pieces as typed, empty ones and spaces included: "
      // story,,nope" gives " story", "" and "nope". Whether the preset has such a key is not
      // checked here.
      while (true) {
        std::size_t comma = given->second.find(',', start);
        // For the last piece comma is npos; npos minus start is still larger than what is left,
        // and substr then stops at the end of the text.
        keys.push_back(given->second.substr(start, comma - start));
        // Must come before start moves on: npos + 1 wraps round to 0, and the split would begin
        // again without end.
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      chosen[kind] = std::move(keys);
      continue;
    }
    std::vector<std::string> keys;
    for (const auto& dimension : preset->Dimensions) {
      if (dimension.Core) keys.push_back(dimension.Key);
    }
    // A book with "prose" and "plot", neither chosen by default, is made with "prose".
    if (keys.empty() && !preset->Dimensions.empty()) keys.push_back(preset->Dimensions.front().Key);
    // A kind without dimensions gets no entry rather than an empty list. It is still made, because
    // the kinds are sent separately.
    if (!keys.empty()) chosen[kind] = std::move(keys);
  }
  return chosen;
}

// ---- status and kinds --------------------------------------------------------------------------

Status showStarterStatus(App& app, const cli::Command& command) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto status, api::GetStarterStatus(*app.Client, command.context()));
  // The empty braces are the ids for quiet output, which this command does not offer. The lambda
  // refers to locals, so it has to run before this function returns.
  return app.Output.emit(toJSON(status), {}, [&] {
    app.Out << (status.Complete ? "The setup is done.\n"
                                : "The setup is not done yet: plovrin starter kinds shows what it offers.\n");
    return app.Output.flushOut();
  });
}

std::unique_ptr<cli::Command> newStarterStatusCommand(App& app) {
  auto command = subcommand("status", "Show whether the first-run setup is done", "  plovrin starter status",
                            cli::noArgs());
  // The command keeps a reference to app, which therefore has to outlive the command tree.
  command->run = [&app](cli::Command& self, const cli::Args&) { return showStarterStatus(app, self); };
  return command;
}

// "story* gameplay* visuals": the keys, those chosen by default marked.
std::string dimensionKeys(const api::StarterPreset& preset) {
  std::string text;
  for (const auto& dimension : preset.Dimensions) {
    // The space goes before each key but the first, so nothing trails; a kind without dimensions
    // gives empty text.
    if (!text.empty()) text += ' ';
    text += dimension.Key;
    if (dimension.Core) text += '*';
  }
  return text;
}

Status listStarterKinds(App& app, const cli::Command& command) {
  PLOVRIN_TRY(auto presets, starterPresets(app, command));
  // Keys for the quiet form and rows for the table are filled in one pass, so both follow the
  // order of presets.
  std::vector<std::string> keys;
  std::vector<std::vector<std::string>> rows;
  for (const auto& preset : presets) {
    keys.push_back(preset.Key);
    rows.push_back({preset.Key, preset.Label, dimensionKeys(preset)});
  }
  return app.Output.emit(toJSON(presets), keys, [&] {
    return app.Output.table({"KIND", "NAME", "DIMENSIONS (* chosen by default)"}, rows, 0, 0, 0);
  });
}

std::unique_ptr<cli::Command> newStarterKindsCommand(App& app) {
  auto command = subcommand("kinds", "List the kinds of category the setup offers, with their dimensions",
                            "  plovrin starter kinds", cli::noArgs());
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args&) { return listStarterKinds(app, self); };
  return command;
}

// ---- complete and dismiss ----------------------------------------------------------------------

Status completeStarter(App& app, const cli::Command& command, const cli::Args& kinds,
                       const std::vector<std::string>& dimensionPairs) {
  // The order matters: malformed pairs are reported first because that takes neither a sign-in nor
  // a request. starterPresets then checks the sign-in, and the kinds can be judged only once it
  // has answered.
  PLOVRIN_TRY(auto named, parseKeyValues("dimensions", dimensionPairs));
  PLOVRIN_TRY(auto presets, starterPresets(app, command));
  PLOVRIN_TRY(auto dimensions, starterDimensions(kinds, named, presets));
  PLOVRIN_TRY(auto outcome, api::CompleteStarter(*app.Client, command.context(), kinds, dimensions));
  changeReport report;
  report.Outcome = outcome;
  // Shown when the service's answer carries no message of its own.
  report.fallback = "Your categories are ready.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newStarterCompleteCommand(App& app) {
  auto command =
      subcommand("complete <kind>...", "Make a private category for each kind given, and finish the setup",
                 "  plovrin starter complete movie book\n"
                 "  plovrin starter complete game --dimensions game=story,gameplay,visuals",
                 cli::minimumArgs(1));
  command->longHelp = kCompleteLongHelp;
  // Shared because the flag writes through the raw pointer after this function has returned; the
  // copy held by the run lambda keeps the list alive until then.
  auto pairs = std::make_shared<std::vector<std::string>>();
  // The flag can be repeated, one kind each time. Its value is kept whole, since the commas in
  // "game=story,visuals" are for starterDimensions to split.
  command->flags().addStringArray("dimensions", 0, pairs.get(), {},
                                  "a kind's dimensions as kind=key,key (keys from plovrin starter kinds)");
  command->run = [&app, pairs](cli::Command& self, const cli::Args& args) {
    return completeStarter(app, self, args, *pairs);
  };
  return command;
}

Status dismissStarter(App& app, const cli::Command& command) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_CHECK(api::DismissStarter(*app.Client, command.context()));
  changeReport report;
  // The service's answer is not put into the report, so this text is printed even when the service
  // sends a message.
  report.fallback = "No more reminders.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newStarterDismissCommand(App& app) {
  auto command = subcommand("dismiss", "Stop being reminded to finish the setup", "  plovrin starter dismiss",
                            cli::noArgs());
  command->run = [&app](cli::Command& self, const cli::Args&) { return dismissStarter(app, self); };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newStarterCommand(App& app) {
  auto starter = group("starter", "The first-run setup: make your first categories from ready-made kinds");
  starter->add(newStarterStatusCommand(app));
  starter->add(newStarterKindsCommand(app));
  starter->add(newStarterCompleteCommand(app));
  starter->add(newStarterDismissCommand(app));
  return starter;
}

}  // namespace plovrin
