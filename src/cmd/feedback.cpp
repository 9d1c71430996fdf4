// Writing to the people who run the service: `plovrin feedback` sends an idea, a problem or
// anything else (optionally with a screenshot) and lists what was sent with the replies it got.
#include "api/feedback.h"

#include <fmt/format.h>

#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kSendLongHelp =
    "Send the team a message: the words after the type, or - to read it from stdin. --screenshot "
    "attaches an image.";

// ---- feedback list -------------------------------------------------------------------------------

Status listFeedback(App& app, const cli::Command& command) {
  // Checked before the request, so a signed-out run ends here.
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto items, api::Feedback(*app.Client, command.context()));
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> rows;
  for (const auto& item : items) {
    ids.push_back(item.ID);
    // The message and reply are cut to their first lines so that each item stays one table row. A
    // missing creation time gives an empty SENT cell. The std::string is made in the same
    // expression as value_or, while the temporary that value_or returns still exists.
    rows.push_back({item.ID, item.Type, item.Status, std::string(firstChars(item.CreatedAt.value_or(""), 10)),
                    ui::firstLine(item.Message), ui::firstLine(item.Reply)});
  }
  // The same items go out in three forms: JSON, bare IDs for the quiet flag, or the table, whose
  // rows are in the order of the IDs.
  return app.Output.emit(toJSON(items), ids, [&] {
    return app.Output.table({"ID", "TYPE", "STATUS", "SENT", "MESSAGE", "REPLY"}, rows, 0, 0, 0);
  });
}

std::unique_ptr<cli::Command> newFeedbackListCommand(App& app) {
  auto command =
      subcommand("list", "List what you sent the team and reported, with where it stands and any reply",
                 "  plovrin feedback list", cli::noArgs());
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args&) { return listFeedback(app, self); };
  return command;
}

// ---- feedback send -------------------------------------------------------------------------------

// The words joined by blanks, or stdin for a single "-"; a blank message is refused, with the
// words the note commands use for the same mistake.
Result<std::string> feedbackMessage(App& app, cli::Args::const_iterator first,
                                    cli::Args::const_iterator last) {
  std::string joined;
  for (auto word = first; word != last; ++word) {
    // The blank depends on the position, not on the text so far, so empty words count too: " " and
    // "" join to two blanks, which the check below refuses.
    if (word != first) joined += ' ';
    joined += *word;
  }
  // The words are joined first, so a "-" among other words stays part of the message.
  PLOVRIN_TRY(auto text, app.text(joined));
  // Tested on the final text, so blank input from stdin is refused just like blank words.
  if (isBlank(text)) return usageErrorf("the note is empty");
  return text;
}

// The type, message and screenshot are checked before the sign-in, so a mistake in them is
// reported even to a signed-out user. The request comes last, once all of these have passed.
Status sendFeedback(App& app, const cli::Command& command, const cli::Args& args,
                    const std::string& screenshot) {
  const std::string& type = args[0];
  PLOVRIN_CHECK(oneOf("the type", type, {"idea", "problem", "other"}));
  // Taking args[0] and starting at begin() + 1 relies on the command's minimum of two arguments.
  PLOVRIN_TRY(auto message, feedbackMessage(app, args.begin() + 1, args.end()));
  std::optional<api::File> image;
  if (!screenshot.empty()) {
    // The message has been read by now, so if it came from stdin, a screenshot given as "-" is
    // refused: stdin can serve only one value per command.
    PLOVRIN_TRY(auto file, app.upload(command.context(), screenshot, "screenshot"));
    image = std::move(file);
  }
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto outcome,
              api::SendFeedback(*app.Client, command.context(), type, message, std::move(image)));
  changeReport report;
  report.Outcome = outcome;
  // Printed when the service's answer carries an empty message; otherwise its own words are shown.
  report.fallback = "Thank you, it is sent.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newFeedbackSendCommand(App& app) {
  auto command =
      subcommand("send <idea|problem|other> <message>", "Send the team an idea, a problem or anything else",
                 "  plovrin feedback send idea Let me sort a collection by the date I rated\n"
                 "  plovrin feedback send problem - --screenshot broken-table.png < what-happened.txt",
                 cli::minimumArgs(2));
  command->longHelp = kSendLongHelp;
  // The flag writes through a raw pointer, so the string must outlive this function; the copy of
  // the shared pointer in the run callback keeps it alive.
  auto screenshot = std::make_shared<std::string>();
  command->flags().addString("screenshot", 0, screenshot.get(), "",
                             "an image to attach: a file, an http(s) address, or - for stdin");
  command->run = [&app, screenshot](cli::Command& self, const cli::Args& args) {
    return sendFeedback(app, self, args, *screenshot);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newFeedbackCommand(App& app) {
  auto feedback = group("feedback", "Tell the Plovrin team an idea or a problem, and read their replies");
  feedback->add(newFeedbackListCommand(app));
  feedback->add(newFeedbackSendCommand(app));
  return feedback;
}

}  // namespace plovrin
