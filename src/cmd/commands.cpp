// The registry of the top-level commands: for each, what the root's help, the completion of command
// names and the "did you mean" of an unknown command show (its name, one-line description and
// aliases), and the builder of its family. The root adds them unbuilt (cli::Command::addLazy), so a
// run builds only the family its arguments name: `plovrin version` builds `version`, `plovrin
// topics view ...` the topics family, and `plovrin --help` none. What walks the whole tree (man
// pages, the manual's test) builds every family through Command::commands().
//
// The descriptions and aliases here must be those the families give themselves: builds with
// assertions stop at the first family built that differs (cmd/root_test.cpp builds them all).
#include "cmd/commands.h"

#include <string_view>

#include "cmd/profiles.h"
#include "cmd/recap.h"
#include "frame/app.h"
#include "frame/name_completion.h"

namespace plovrin {
namespace {

// The profiles group gets its recap subcommand from the recap family.
std::unique_ptr<cli::Command> newProfilesWithRecapCommand(App& app) {
  auto profiles = newProfilesCommand(app);
  profiles->add(newProfilesRecapCommand(app));
  return profiles;
}

struct topLevelCommand {
  std::string_view name;
  std::string_view shortHelp;
  std::string_view aliases;  // separated by blanks
  bool hidden;
  std::unique_ptr<cli::Command> (*build)(App&);
};

// In the order they are added to the root. Constant data: nothing of it runs at start-up.
constexpr topLevelCommand kTopLevelCommands[] = {
    {"ui", "Open the interactive mode: browse, rate and search from the keyboard", "", false, newUICommand},
    {"auth", "Sign in, sign out and see who you are", "", false, newAuthCommand},
    {"categories", "Your categories, their rating scales and dimensions", "category", false,
     newCategoriesCommand},
    {"topics", "The topics in your categories: add, change, track and tidy them", "topic", false,
     newTopicsCommand},
    {"rate", "Rate a topic (again): each rating keeps its own date", "", false, newRateCommand},
    {"ratings", "The times you rated a topic: list, change or delete one", "rating", false,
     newRatingsCommand},
    {"notes", "A topic's notes: what you and others wrote, and its events", "note", false, newNotesCommand},
    {"tracking", "List what you track: what you are on, what you plan, what you finished", "", false,
     newTrackingCommand},
    {"search", "Search your topics, categories, collections, spaces and people", "", false, newSearchCommand},
    {"covers", "Find covers and the real-world titles behind them", "cover", false, newCoversCommand},
    {"collections", "Your collections: hand-picked or rule-fed lists of topics", "collection", false,
     newCollectionsCommand},
    {"spaces", "Spaces you share with others: their members, invitations and feed", "space", false,
     newSpacesCommand},
    {"friends", "Your friends, friend requests and people you may know", "friend", false, newFriendsCommand},
    {"profiles", "People's profiles, taste comparisons and published recaps", "profile", false,
     newProfilesWithRecapCommand},
    {"recommendations", "Topics friends sent you, and those you sent", "recommendation recs", false,
     newRecommendationsCommand},
    {"reactions", "Reactions on ratings and notes: who reacted, and yours", "reaction react", false,
     newReactionsCommand},
    {"notifications", "Your notifications", "notification inbox", false, newNotificationsCommand},
    {"feed", "Show what happened lately: your activity and your friends' and spaces'", "", false,
     newFeedCommand},
    {"stats", "Your stats: ratings, average score, streaks and top categories", "", false, newStatsCommand},
    {"recap", "Your year in review (this year unless one is given)", "", false, newRecapCommand},
    {"stories", "Story images (1080x1920 PNG) of your ratings, recap, collections and taste", "story", false,
     newStoriesCommand},
    {"trash", "What you deleted, until it is restored or purged", "", false, newTrashCommand},
    {"imports", "Bring a library in from an IMDb, Letterboxd or Goodreads export", "import", false,
     newImportsCommand},
    {"steam", "Bring your games in from Steam, with their hours", "", false, newSteamCommand},
    {"starter", "The first-run setup: make your first categories from ready-made kinds", "", false,
     newStarterCommand},
    {"export", "Write your whole library to a file: JSON, CSV or a Letterboxd export", "", false,
     newExportCommand},
    {"feedback", "Tell the Plovrin team an idea or a problem, and read their replies", "", false,
     newFeedbackCommand},
    {"report", "Report a note, profile, collection or topic to the Plovrin team", "", false,
     newReportCommand},
    {"api", "Make a signed-in request to any API endpoint and print the JSON", "", false, newAPICommand},
    {"version", "Print this plovrin's version", "", false, newVersionCommand},
    {"update", "Update plovrin to the latest release", "", false, newUpdateCommand},
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    if (end != 0) found.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

}  // namespace

void addCommands(App& app, cli::Command& root) {
  for (const topLevelCommand& command : kTopLevelCommands) {
    root.addLazy({.name = std::string(command.name),
                  .shortHelp = std::string(command.shortHelp),
                  .aliases = words(command.aliases),
                  .hidden = command.hidden,
                  .build = [&app, build = command.build] {
                    auto built = build(app);
                    addNameCompletion(app, *built);
                    return built;
                  }});
  }
}

}  // namespace plovrin
