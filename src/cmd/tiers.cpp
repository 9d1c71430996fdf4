// `plovrin collections tiers`: a collection laid out as a tier list. `set` replaces the tiers,
// `place` puts topics in a tier (or takes them out with "none"), `seed` has the service fill the
// tiers from the latest scores.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/collections.h"
#include "cmd/collections.h"
#include "frame/app.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

// The colour of a tier given without one.
constexpr const char* kDefaultTierColor = "#a8a29e";

// "s=Superb:#c2410c": the key before the first "=", then the label up to the first ":", then the
// colour (not checked; the service judges it).
Result<api::Tier> parseTier(const std::string& given) {
  // Only the first "=" splits, so a label may hold more of them: "d=Dull=ish" gives key "d" and
  // label "Dull=ish".
  auto equals = given.find('=');
  api::Tier tier;
  if (equals != std::string::npos) {
    tier.Key = given.substr(0, equals);
    std::string rest = given.substr(equals + 1);
    auto colon = rest.find(':');
    // With no colon, find returns npos and substr(0, npos) takes the whole rest, so a tier without
    // a colour needs no branch of its own.
    tier.Label = rest.substr(0, colon);
    // Everything after the first colon is the colour, further colons included: "c=Fine:red:x"
    // gives "red:x". "b=Good:" leaves the colour empty, and it then gets the default like a tier
    // with no colon.
    if (colon != std::string::npos) tier.Color = rest.substr(colon + 1);
  }
  // A missing "=" leaves the tier empty, so every malformed shape ends in this one message, which
  // quotes the whole argument as typed.
  if (equals == std::string::npos || tier.Key.empty() || tier.Label.empty()) {
    return usageErrorf("a tier looks like key=label or key=label:#colour, got {}", cli::goQuote(given));
  }
  if (tier.Color.empty()) tier.Color = kDefaultTierColor;
  return tier;
}

// Keys are compared exactly, case included: "S" does not find a tier keyed "s".
bool hasTier(const std::vector<api::Tier>& tiers, std::string_view key) {
  for (const auto& tier : tiers) {
    if (tier.Key == key) return true;
  }
  return false;
}

// The tiers are parsed before the sign-in check and before any request, so one malformed argument
// refuses the whole command and leaves the collection as it was. The vector keeps the order of the
// arguments, which is the order of the tiers from the top down.
Status setTiers(App& app, const cli::Command& command, const cli::Args& args) {
  std::vector<api::Tier> tiers;
  // args[0] names the collection. The command asks for at least two arguments, so begin() + 1 is
  // in range and at least one tier is parsed.
  for (auto given = args.begin() + 1; given != args.end(); ++given) {
    PLOVRIN_TRY(auto tier, parseTier(*given));
    tiers.push_back(std::move(tier));
  }
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto collectionID, app.Names.collectionID(ctx, args[0]));
  PLOVRIN_TRY(auto outcome, api::SetTiers(*app.Client, ctx, collectionID, tiers));
  changeReport report;
  report.Outcome = outcome;
  // Printed when the service's reply has no message of its own.
  report.fallback = "Tiers saved.";
  report.kind = "tiers";
  // The tiers as they were sent, default colours filled in, not something read back from the
  // service.
  report.value = RawJSON(toJSON(tiers));
  return app.Output.done(report);
}

// Unlike set and seed, which need only the collection's id, this opens the collection, since both
// the tier key and the topics are checked against its contents.
Status placeInTier(App& app, const cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto topics, app.lines(cli::Args(args.begin() + 2, args.end())));
  PLOVRIN_TRY(auto collection, app.Names.openCollection(command, args[0]));
  // Left empty for "none", it is sent as a null tier_key, which takes the topic out of its tier.
  std::optional<std::string> tierKey;
  // Only the exact lower-case word takes topics out. "None" or "NONE" is looked up as a tier key
  // like any other.
  if (args[1] != "none") {
    if (!hasTier(collection.Tiers, args[1])) {
      return usageErrorf("{} has no tier {}", collection.Name, cli::goQuote(args[1]));
    }
    tierKey = args[1];
  }
  std::vector<api::TierAssignment> assignments;
  for (const auto& topic : topics) {
    // One topic that cannot be found returns here, before AssignTiers, so no part of the list is
    // sent.
    PLOVRIN_TRY(auto id, collectionTopic(collection, topic));
    // The size before the push is the topic's position, so three topics get 0, 1 and 2. A topic
    // named twice yields two entries with different positions.
    assignments.push_back(api::TierAssignment{std::move(id), tierKey, static_cast<int>(assignments.size())});
  }
  PLOVRIN_TRY(auto outcome, api::AssignTiers(*app.Client, command.context(), collection.ID, assignments));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Placed.";
  report.kind = "assignments";
  report.value = RawJSON(toJSON(assignments));
  return app.Output.done(report);
}

// The report has no kind or value, just the message: the new placing is worked out by the service
// and is not fetched here.
Status seedTiers(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto collectionID, app.Names.collectionID(ctx, given));
  PLOVRIN_TRY(auto outcome, api::SeedTiers(*app.Client, ctx, collectionID));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Tiers filled.";
  return app.Output.done(report);
}

}  // namespace

// The handlers hold app by reference, so the App must outlive the command returned here. The
// argument counts given to each subcommand are what let the handlers index args without checking
// its size.
std::unique_ptr<cli::Command> newTiersCommand(App& app) {
  auto command = group("tiers", "A collection's tier list: its tiers and which topic sits where");

  auto set = subcommand("set <collection> <key=label[:#colour]>...", "Replace a collection's tiers",
                        "  plovrin collections tiers set Favourites s=Superb:#c2410c a=Great b=Good c=Fine",
                        cli::minimumArgs(2));
  set->longHelp =
      "Replace a collection's tiers, top first. Each is key=label with an optional colour; a topic in a\n"
      "tier that is gone loses its place there.";
  set->run = [&app](cli::Command& self, const cli::Args& args) { return setTiers(app, self, args); };
  command->add(std::move(set));

  auto place = subcommand("place <collection> <tier|none> <topic>... | -",
                          "Place topics in a tier, in the order given (none takes them out)",
                          "  plovrin collections tiers place Favourites s past-lives-p2x9da arrival-k7qm2x\n"
                          "  plovrin collections tiers place Favourites none aftersun-m3kq8z",
                          cli::minimumArgs(3));
  // Three arguments at least: placeInTier reads args[0] and args[1] and takes the topics from the
  // third on.
  place->run = [&app](cli::Command& self, const cli::Args& args) { return placeInTier(app, self, args); };
  command->add(std::move(place));

  auto seed = subcommand("seed <collection>", "Fill a collection's tiers from your latest scores",
                         "  plovrin collections tiers seed Favourites", cli::exactArgs(1));
  seed->run = [&app](cli::Command& self, const cli::Args& args) { return seedTiers(app, self, args[0]); };
  command->add(std::move(seed));
  return command;
}

}  // namespace plovrin
