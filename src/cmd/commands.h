// The constructors of the top-level commands, one per command family, and the list that adds
// them to the root in the order they are shown.
#pragma once

#include <memory>

#include "cli/command.h"
#include "support/result.h"

namespace plovrin {

class App;

// Runs plovrin with the process's arguments, streams and environment; returns the exit code.
int Execute(int argc, char** argv);

// The root command with its global flags and every command under it; each top-level command is
// built when first needed (commands.cpp).
std::unique_ptr<cli::Command> NewRootCommand(App& app);

// What `plovrin version` and `plovrin --version` print (version.cpp).
Status printVersion(App& app);

// Adds every top-level command to the root, in order, unbuilt: each family is built, with the
// completion of names its arguments take, when a run, help or completion goes into it.
void addCommands(App& app, cli::Command& root);

std::unique_ptr<cli::Command> newUICommand(App& app);           // ui.cpp
std::unique_ptr<cli::Command> newVersionCommand(App& app);      // version.cpp
std::unique_ptr<cli::Command> newAPICommand(App& app);          // api.cpp
std::unique_ptr<cli::Command> newAuthCommand(App& app);         // auth.cpp
std::unique_ptr<cli::Command> newCategoriesCommand(App& app);   // categories.cpp
std::unique_ptr<cli::Command> newTopicsCommand(App& app);       // topics/topics.cpp
std::unique_ptr<cli::Command> newRateCommand(App& app);         // rate.cpp
std::unique_ptr<cli::Command> newRatingsCommand(App& app);      // ratings.cpp
std::unique_ptr<cli::Command> newNotesCommand(App& app);        // notes.cpp
std::unique_ptr<cli::Command> newUpdateCommand(App& app);       // update.cpp
std::unique_ptr<cli::Command> newTrackingCommand(App& app);     // tracking.cpp
std::unique_ptr<cli::Command> newSearchCommand(App& app);       // search.cpp
std::unique_ptr<cli::Command> newCoversCommand(App& app);       // covers.cpp
std::unique_ptr<cli::Command> newCollectionsCommand(App& app);  // collections.cpp
std::unique_ptr<cli::Command> newSpacesCommand(App& app);       // spaces.cpp

// People: friends, profiles (profiles.h), recommendations and reactions.
std::unique_ptr<cli::Command> newFriendsCommand(App& app);          // friends.cpp
std::unique_ptr<cli::Command> newProfilesCommand(App& app);         // profiles.cpp
std::unique_ptr<cli::Command> newRecommendationsCommand(App& app);  // recommendations.cpp
std::unique_ptr<cli::Command> newReactionsCommand(App& app);        // reactions.cpp

// What happened: notifications and the feed.
std::unique_ptr<cli::Command> newNotificationsCommand(App& app);  // notifications.cpp
std::unique_ptr<cli::Command> newFeedCommand(App& app);           // feed.cpp

// What the ratings add up to (the recap commands are in recap.h).
std::unique_ptr<cli::Command> newStatsCommand(App& app);    // stats.cpp
std::unique_ptr<cli::Command> newStoriesCommand(App& app);  // stories.cpp

// What was deleted, until it is restored or purged.
std::unique_ptr<cli::Command> newTrashCommand(App& app);  // trash.cpp

// Filling a library from elsewhere: export files, Steam, and the first-run setup.
std::unique_ptr<cli::Command> newImportsCommand(App& app);  // imports.cpp
std::unique_ptr<cli::Command> newSteamCommand(App& app);    // steam.cpp
std::unique_ptr<cli::Command> newStarterCommand(App& app);  // starter.cpp

// Taking a library out: the whole of it as a file of one's own.
std::unique_ptr<cli::Command> newExportCommand(App& app);  // export.cpp

// Writing to the people who run the service.
std::unique_ptr<cli::Command> newFeedbackCommand(App& app);  // feedback.cpp
std::unique_ptr<cli::Command> newReportCommand(App& app);    // report.cpp

}  // namespace plovrin
