// `plovrin reactions`: who reacted to a rating or a public note, the user's own reaction (added,
// swapped or taken back), and putting the topic of someone's rating on the user's planned list.
#include <fmt/format.h>

#include <string_view>

#include "api/social.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

constexpr const char* kReactionsLongHelp =
    "Reactions are one-tap signals on someone's rating or public note: agree, love, curious,\n"
    "surprised or funny. A rating or note is named by its kind (rating or note) and its id, as the\n"
    "feed's --json, plovrin ratings list and plovrin notes list show them.";

constexpr const char* kPlanLongHelp =
    "Copy the topic of someone's rating into your library as planned. It goes into --category, or\n"
    "the category of yours that fits it best.";

// The usage line of `add` and the long help spell out the same words, so a change here has to be
// made there too. The order does not show in the error from oneOf, which lists them
// alphabetically.
std::vector<std::string> reactionWords() { return {"agree", "love", "curious", "surprised", "funny"}; }

// What a reaction is on: the service's kind ("ratings", "notes") and the word for its id.
struct reactionSubject {
  // Plural, as it stands in the request path: /v1/reactions/ratings/r1.
  std::string kind;
  // Singular, for messages such as: not a note id.
  std::string noun;
};

// "rating" or "ratings", "note" or "notes", exactly, and an id that can go into the path.
Result<reactionSubject> reactionTarget(std::string_view given, std::string_view id) {
  std::string_view word = given;
  // Drops one "s" at most: "ratings" becomes "rating", but "ratingss" becomes "ratings" and is
  // refused below, and a lone "s" becomes empty and is refused too.
  if (word.ends_with('s')) word.remove_suffix(1);
  if (word != "rating" && word != "note") {
    // Quotes the word as typed, not the shortened one.
    return usageErrorf("reactions are on a rating or a note, got {}", cli::goQuote(given));
  }
  reactionSubject subject{std::string(word) + "s", std::string(word)};
  // Needs the noun worked out above, so that an id such as "n1/.." is refused as a note id or a
  // rating id, whichever was meant.
  PLOVRIN_CHECK(checkID(subject.noun, id));
  return subject;
}

// ---- list ----------------------------------------------------------------------------------------

Status listReactions(App& app, const cli::Command& command, const cli::Args& args) {
  // Comes before the sign-in check, so a mistyped kind or id is a usage error even for a
  // signed-out user. exactArgs(2) on the command makes both indexes valid.
  PLOVRIN_TRY(auto subject, reactionTarget(args[0], args[1]));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto reactions, api::GetReactions(*app.Client, command.context(), subject.kind, args[1]));
  // What -q prints: one username a line, in the order the service gave.
  std::vector<std::string> usernames;
  for (const auto& person : reactions.People) usernames.push_back(person.Username);
  // The closure refers to locals of this function, so emit has to run it before returning, not
  // keep it.
  return app.Output.emit(toJSON(reactions), usernames, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    for (const auto& person : reactions.People)
      rows.push_back({person.Username, person.Name, person.Reaction});
    PLOVRIN_CHECK(app.Output.table({"USERNAME", "NAME", "REACTION"}, rows, 0, 0, 0));
    // Goes to Err so that standard output holds the table alone. It is inside the closure because
    // --json already carries the number as hiddenCount.
    if (reactions.HiddenCount > 0)
      app.Err << fmt::format("And {} more you cannot see.\n", reactions.HiddenCount);
    return ok();
  });
}

std::unique_ptr<cli::Command> newReactionsListCommand(App& app) {
  auto command = subcommand("list <rating|note> <id>", "List who reacted to a rating or a note",
                            "  plovrin reactions list rating r4t8k2m\n"
                            "  plovrin reactions list note n7k2p9qx --json",
                            cli::exactArgs(2));
  // `add` and `remove` do not call this, so -q is an unknown flag there.
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args& args) { return listReactions(app, self, args); };
  return command;
}

// ---- add and remove --------------------------------------------------------------------------------

// The user's reaction changed: the summary after it, under "reactions".
Status reportReaction(App& app, const api::ReactionSummary& summary, std::string fallback) {
  // Outcome stays unset, which is why the fallback sentence is printed and not the service's
  // message: "Reacted." even when the reply says "Reaction saved."
  changeReport report;
  report.fallback = std::move(fallback);
  report.kind = "reactions";
  report.value = RawJSON(toJSON(summary));
  return app.Output.done(report);
}

Status addReaction(App& app, const cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto subject, reactionTarget(args[0], args[1]));
  // An exact match: "Love" and an empty word are refused here, before anything is sent.
  PLOVRIN_CHECK(oneOf("the reaction", args[2], reactionWords()));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto summary, api::React(*app.Client, command.context(), subject.kind, args[1], args[2]));
  return reportReaction(app, summary, "Reacted.");
}

Status removeReaction(App& app, const cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto subject, reactionTarget(args[0], args[1]));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto summary, api::Unreact(*app.Client, command.context(), subject.kind, args[1]));
  return reportReaction(app, summary, "Reaction taken back.");
}

std::unique_ptr<cli::Command> newReactionsAddCommand(App& app) {
  auto command = subcommand("add <rating|note> <id> <agree|love|curious|surprised|funny>",
                            "React to a rating or a note (again to swap your reaction)",
                            "  plovrin reactions add rating r4t8k2m love", cli::exactArgs(3));
  command->run = [&app](cli::Command& self, const cli::Args& args) { return addReaction(app, self, args); };
  return command;
}

std::unique_ptr<cli::Command> newReactionsRemoveCommand(App& app) {
  auto command = subcommand("remove <rating|note> <id>", "Take your reaction back",
                            "  plovrin reactions remove rating r4t8k2m", cli::exactArgs(2));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return removeReaction(app, self, args);
  };
  return command;
}

// ---- plan ------------------------------------------------------------------------------------------

Status planFromRating(App& app, const cli::Command& command, const std::string& ratingID,
                      const std::string& category) {
  // A --category given but empty is a mistake, not a wish to let the service choose.
  if (command.changed("category") && isBlank(category)) return usageErrorf("the category is missing");
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  // Stays empty without --category; the request body is then {} and the service chooses.
  std::string categoryID;
  // The blank case has returned above, so a non-empty value here has text in it, an id or a name,
  // to be resolved. The lookup follows the sign-in check, so a signed-out user hears about that
  // first.
  if (!category.empty()) {
    PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, category));
    categoryID = std::move(id);
  }
  PLOVRIN_TRY(auto planned, api::PlanFromRating(*app.Client, ctx, ratingID, categoryID));
  changeReport report;
  // A message from the service wins over the fallback, which shows only when the reply has none.
  // Moving Outcome leaves planned.Value intact for the lines below.
  report.Outcome = std::move(planned.Outcome);
  report.fallback = "On your planned list.";
  report.kind = "topic";
  report.value = RawJSON(toJSON(planned.Value));
  // With -q this id is printed in place of the sentence.
  report.ids = {planned.Value.ID};
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newPlanCommand(App& app) {
  auto command =
      subcommand("plan <rating-id>", "Curious? Put the topic of someone's rating on your planned list",
                 "  plovrin reactions plan r4t8k2m\n"
                 "  plovrin reactions plan r4t8k2m --category films",
                 withIDAt(cli::exactArgs(1), 0, "rating"));
  command->longHelp = kPlanLongHelp;
  // The flag writes through the raw pointer when the command line is parsed, after this function
  // has returned. The run closure's copy of the shared_ptr keeps the string alive until then;
  // capturing only the raw pointer would leave it dangling.
  auto category = std::make_shared<std::string>();
  command->flags().addString("category", 0, category.get(), "", "the category to put it in (its id or name)");
  app.Output.quietFlag(*command);
  command->run = [&app, category](cli::Command& self, const cli::Args& args) {
    return planFromRating(app, self, args[0], *category);
  };
  return command;
}

}  // namespace

// The aliases make `react list` and `reaction plan` work like `reactions list` and `reactions
// plan`. The long help is also what the bare group prints.
std::unique_ptr<cli::Command> newReactionsCommand(App& app) {
  auto reactions =
      group("reactions", "Reactions on ratings and notes: who reacted, and yours", {"reaction", "react"});
  reactions->longHelp = kReactionsLongHelp;
  reactions->add(newReactionsListCommand(app));
  reactions->add(newReactionsAddCommand(app));
  reactions->add(newReactionsRemoveCommand(app));
  reactions->add(newPlanCommand(app));
  return reactions;
}

}  // namespace plovrin
