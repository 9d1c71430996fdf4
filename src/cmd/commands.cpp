#include "cmd/commands.h"

#include "cmd/profiles.h"
#include "cmd/recap.h"
#include "frame/app.h"

namespace plovrin {

void addCommands(App& app, cli::Command& root) {
  root.add(newUICommand(app));
  root.add(newAuthCommand(app));
  root.add(newCategoriesCommand(app));
  root.add(newTopicsCommand(app));
  root.add(newRateCommand(app));
  root.add(newRatingsCommand(app));
  root.add(newNotesCommand(app));
  root.add(newTrackingCommand(app));
  root.add(newSearchCommand(app));
  root.add(newCoversCommand(app));
  root.add(newCollectionsCommand(app));
  root.add(newSpacesCommand(app));
  root.add(newFriendsCommand(app));
  // The profiles group gets its recap subcommand from the recap family.
  auto profiles = newProfilesCommand(app);
  profiles->add(newProfilesRecapCommand(app));
  root.add(std::move(profiles));
  root.add(newRecommendationsCommand(app));
  root.add(newReactionsCommand(app));
  root.add(newNotificationsCommand(app));
  root.add(newFeedCommand(app));
  root.add(newStatsCommand(app));
  root.add(newRecapCommand(app));
  root.add(newStoriesCommand(app));
  root.add(newTrashCommand(app));
  root.add(newImportsCommand(app));
  root.add(newSteamCommand(app));
  root.add(newStarterCommand(app));
  root.add(newExportCommand(app));
  root.add(newFeedbackCommand(app));
  root.add(newReportCommand(app));
  root.add(newAPICommand(app));
  root.add(newVersionCommand(app));
  root.add(newUpdateCommand(app));
}

}  // namespace plovrin
