// `plovrin recommendations`: what friends recommended to the user and what the user sent,
// recommending one of the user's topics to friends, and taking a recommendation into a category
// or setting it aside.
#include <fmt/format.h>

#include "api/social.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/resolve.h"
#include "frame/username.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// Keeps the date part of an ISO timestamp: "2026-11-02T08:00:00Z" gives "2026-11-02". The text is
// cut, not parsed, so no time zone is applied. Without a timestamp the result is empty and the
// table cell stays blank.
std::string recommendedDateOf(const std::optional<std::string>& dateTime) {
  return dateTime ? std::string(firstChars(*dateTime, 10)) : std::string();
}

// ---- list --------------------------------------------------------------------------------------

Status printSent(App& app, const std::vector<api::SentRecommendation>& sent) {
  // The ids are gathered in the order of the rows, so the -q output lines up with the table.
  std::vector<std::string> ids;
  for (const auto& recommendation : sent) ids.push_back(recommendation.ID);
  // The emitter gets all three forms: the JSON, the ids, and a callback for the table. The
  // callback holds `sent` by reference, so it must run before this function returns.
  return app.Output.emit(toJSON(sent), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& recommendation : sent) {
      rows.push_back({recommendation.ID, "@" + recommendation.Recipient.Username, recommendation.Topic.Name,
                      recommendation.Outcome, recommendedDateOf(recommendation.CreatedAt)});
    }
    return app.Output.table({"ID", "TO", "TOPIC", "OUTCOME", "SENT"}, rows, 0, 0, 0);
  });
}

// Works like printSent for the other list. The table shortens what the JSON keeps whole: a blank
// category becomes "-", and of the note "  You will cry.\nTwice." just "You will cry." is shown.
Status printReceived(App& app, const std::vector<api::Recommendation>& received) {
  std::vector<std::string> ids;
  for (const auto& recommendation : received) ids.push_back(recommendation.ID);
  return app.Output.emit(toJSON(received), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& recommendation : received) {
      rows.push_back({recommendation.ID, "@" + recommendation.Sender.Username, recommendation.Topic.Name,
                      ui::orNone(recommendation.Topic.CategoryName), ui::firstLine(recommendation.Note)});
    }
    return app.Output.table({"ID", "FROM", "TOPIC", "THEIR CATEGORY", "NOTE"}, rows, 0, 0, 0);
  });
}

Status listRecommendations(App& app, const cli::Command& command, bool sent) {
  PLOVRIN_CHECK(app.requireSignIn());
  // One request brings both lists, and `sent` merely picks which one is printed.
  PLOVRIN_TRY(auto inbox, api::GetRecommendations(*app.Client, command.context()));
  return sent ? printSent(app, inbox.Sent) : printReceived(app, inbox.Received);
}

std::unique_ptr<cli::Command> newRecommendationsListCommand(App& app) {
  auto command =
      subcommand("list", "List what friends recommended to you (or, with --sent, what you recommended)",
                 "  plovrin recommendations list\n"
                 "  plovrin recommendations list --sent",
                 cli::noArgs());
  // The flag parser writes through the raw pointer and the callback reads the value later, after
  // this function has returned. The callback's copy of the shared pointer keeps the bool alive
  // until then; a local variable would dangle.
  auto sent = std::make_shared<bool>(false);
  command->flags().addBool("sent", 0, sent.get(), false, "what you sent, and what became of it");
  app.Output.quietFlag(*command);
  command->run = [&app, sent](cli::Command& self, const cli::Args&) {
    return listRecommendations(app, self, *sent);
  };
  return command;
}

// ---- send ----------------------------------------------------------------------------------------

Status sendRecommendation(App& app, const cli::Command& command, const cli::Args& args,
                          const std::string& noteFlag) {
  std::vector<std::string> recipients;
  // The first two arguments are the category and the topic, and recipients follow. The minimum of
  // three arguments set in newSendCommand makes the `+ 2` valid and guarantees at least one
  // recipient.
  for (auto given = args.begin() + 2; given != args.end(); ++given) {
    // The first bad username ends the command before anything is sent, so a list with one mistake
    // reaches none of the friends.
    PLOVRIN_TRY(auto username, usernameArg(*given));
    recipients.push_back(std::move(username));
  }
  // A note of "-" is read from stdin, which happens only once all recipients have passed their
  // check.
  PLOVRIN_TRY(auto note, app.text(noteFlag));
  // There is no requireSignIn call in this function, unlike its siblings; the exit code 4 that the
  // tests expect when signed out has to come from one of the calls it makes.
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  // All recipients go in a single request, addressed by the topic's id; the category served only
  // to find the topic.
  PLOVRIN_TRY(auto outcome, api::Recommend(*app.Client, command.context(), ids.topicID, recipients, note));
  changeReport report;
  report.Outcome = std::move(outcome);
  // Printed when the reply carries no message of its own.
  report.fallback = "Sent.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newSendCommand(App& app) {
  auto command =
      subcommand("send <category> <topic> <username>...", "Recommend one of your topics to friends",
                 "  plovrin recommendations send films \"Past Lives\" mara @jo --note \"Bring tissues\"\n"
                 "  plovrin recommendations send films \"Past Lives\" $(plovrin friends list -q)",
                 cli::minimumArgs(3));
  auto note = std::make_shared<std::string>();
  command->flags().addString("note", 0, note.get(), "", "a note to send with it (- reads it from stdin)");
  // No quietFlag is registered here or for dismiss, and their reports set no ids, so -q is refused
  // as an unknown flag.
  command->run = [&app, note](cli::Command& self, const cli::Args& args) {
    return sendRecommendation(app, self, args, *note);
  };
  return command;
}

// ---- accept and dismiss ----------------------------------------------------------------------------

Status acceptRecommendation(App& app, const cli::Command& command, const std::string& id,
                            const std::string& category) {
  // The flag's default is the empty string, so this one test catches both a missing --category and
  // one of blanks. It comes before the sign-in check so that the mistake is reported as a usage
  // error, signed in or not.
  if (isBlank(category)) return usageErrorf("give the category to take it into with --category");
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  // Turns a name such as "films" into the id that the service expects. It may need a request,
  // hence its place after the sign-in check.
  PLOVRIN_TRY(auto categoryID, app.Names.categoryID(ctx, category));
  PLOVRIN_TRY(auto accepted, api::AcceptRecommendation(*app.Client, ctx, id, categoryID));
  changeReport report;
  report.Outcome = std::move(accepted.Outcome);
  report.fallback = "Added.";
  // Names the member that holds the new topic in the JSON, beside "message".
  report.kind = "topic";
  report.value = RawJSON(toJSON(accepted.Value));
  // With -q the id printed is that of the topic just created, not of the recommendation: accepting
  // rec1 prints past-lives-n3n3n3 in the tests.
  report.ids = {accepted.Value.ID};
  return app.Output.done(report);
}

// The argument rule also checks the form of the id at position 0, so an id like ".." is turned
// down before the callback runs and args[0] can be used there without a further test.
std::unique_ptr<cli::Command> newAcceptCommand(App& app) {
  auto command =
      subcommand("accept <id> --category <category>", "Take a recommendation into one of your categories",
                 "  plovrin recommendations accept r8k2m4x --category films",
                 withIDAt(cli::exactArgs(1), 0, "recommendation"));
  auto category = std::make_shared<std::string>();
  command->flags().addString("category", 0, category.get(), "",
                             "the category to take it into (its id or name)");
  app.Output.quietFlag(*command);
  command->run = [&app, category](cli::Command& self, const cli::Args& args) {
    return acceptRecommendation(app, self, args[0], *category);
  };
  return command;
}

// Leaves the report's kind, value and ids unset, because nothing is created: the user gets a
// message and no record.
Status dismissRecommendation(App& app, const cli::Command& command, const std::string& id) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto outcome, api::DismissRecommendation(*app.Client, command.context(), id));
  changeReport report;
  report.Outcome = std::move(outcome);
  report.fallback = "Set aside.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newDismissCommand(App& app) {
  auto command =
      subcommand("dismiss <id>", "Set a recommendation aside", "  plovrin recommendations dismiss r8k2m4x",
                 withIDAt(cli::exactArgs(1), 0, "recommendation"));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return dismissRecommendation(app, self, args[0]);
  };
  return command;
}

}  // namespace

// Each subcommand's callback keeps a reference to `app`, so the App must outlive the returned
// command.
std::unique_ptr<cli::Command> newRecommendationsCommand(App& app) {
  auto recommendations =
      group("recommendations", "Topics friends sent you, and those you sent", {"recommendation", "recs"});
  recommendations->add(newRecommendationsListCommand(app));
  recommendations->add(newSendCommand(app));
  recommendations->add(newAcceptCommand(app));
  recommendations->add(newDismissCommand(app));
  return recommendations;
}

}  // namespace plovrin
