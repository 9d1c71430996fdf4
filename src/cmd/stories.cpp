// `plovrin stories`: story images (1080x1920 PNG pictures the service draws) of a rating, a year in
// review, a collection or a taste comparison, written to a file or to stdout.
#include <fmt/format.h>

#include "api/activity.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/resolve.h"
#include "frame/username.h"

namespace plovrin {
namespace {

constexpr const char* kStoriesLongHelp =
    "Story images to share: a 1080x1920 PNG of one of your ratings, your year in review, a collection\n"
    "you manage, or how your taste compares with someone's. The image goes to --output, or to stdout\n"
    "when it is not a terminal.";

// What the argument names, and so how it is checked and turned into the story's subject.
enum class subjectKind { rating, year, collection, person };

struct storyKind {
  const char* use;
  const char* shortHelp;
  const char* kind;  // the kind of story the service is asked for
  const char* example;
  subjectKind subject;
};

constexpr storyKind kStoryKinds[] = {
    {"rating <rating-id>", "A story of one of your ratings (ids from plovrin ratings list)", "ratings",
     "rating r1 -o arrival.png", subjectKind::rating},
    {"recap <year>", "A story of your year in review", "recap", "recap 2025 -o 2025.png --theme ink",
     subjectKind::year},
    {"collection <collection>", "A story of a collection you manage", "collections",
     "collection Favourites -o favourites.png", subjectKind::collection},
    {"compare <username>", "A story of how your taste compares with someone's", "compare",
     "compare robin -o robin.png", subjectKind::person},
};

struct storyFlags {
  std::string output;
  std::string theme;
  bool note = false;
};

std::string withoutAt(const std::string& given) { return given.starts_with('@') ? given.substr(1) : given; }

Status writeStory(App& app, const cli::Command& command, const storyKind& story, const storyFlags& flags,
                  const std::string& given) {
  if (command.changed("theme")) PLOVRIN_CHECK(oneOf("--theme", flags.theme, {"ink", "terra", "cream"}));
  // A picture is no text for a terminal.
  if (flags.output.empty() && app.OutputIsTerminal && app.OutputIsTerminal()) {
    return usageErrorf("give --output for the image, or send stdout to a file");
  }
  // The subject goes into the request's path: what cannot be one of its kind is refused here.
  std::string subject = withoutAt(given);
  if (story.subject == subjectKind::rating) PLOVRIN_CHECK(checkID("rating", subject));
  if (story.subject == subjectKind::person) {
    PLOVRIN_TRY(auto username, usernameArg(given));
    subject = std::move(username);
  }
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  if (story.subject == subjectKind::collection) {
    PLOVRIN_TRY(auto id, app.Names.collectionID(ctx, given));
    subject = withoutAt(id);
  }
  PLOVRIN_TRY(auto picture, api::Story(*app.Client, ctx, story.kind, subject, flags.theme, flags.note));
  return app.Output.save(flags.output, picture);
}

std::unique_ptr<cli::Command> newStoryCommand(App& app, const storyKind& story) {
  auto command = subcommand(story.use, story.shortHelp, fmt::format("  plovrin stories {}", story.example),
                            cli::exactArgs(1));
  auto flags = std::make_shared<storyFlags>();
  auto& set = command->flags();
  set.addString("output", 'o', &flags->output, "", "the file to write the PNG to (default: stdout)");
  set.addString("theme", 0, &flags->theme, "", "ink, terra or cream");
  set.addBool("note", 0, &flags->note, false, "include the rating's note");
  command->run = [&app, &story, flags](cli::Command& self, const cli::Args& args) {
    return writeStory(app, self, story, *flags, args[0]);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newStoriesCommand(App& app) {
  auto command = group(
      "stories", "Story images (1080x1920 PNG) of your ratings, recap, collections and taste", {"story"});
  command->longHelp = kStoriesLongHelp;
  for (const auto& story : kStoryKinds) command->add(newStoryCommand(app, story));
  return command;
}

}  // namespace plovrin
