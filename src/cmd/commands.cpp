#include "cmd/commands.h"

#include "cmd/app.h"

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
  root.add(newCollectionsCommand(app));
  root.add(newFriendsCommand(app));
  root.add(newProfilesCommand(app));
  root.add(newRecommendationsCommand(app));
  root.add(newReactionsCommand(app));
  root.add(newAPICommand(app));
  root.add(newVersionCommand(app));
}

}  // namespace plovrin
