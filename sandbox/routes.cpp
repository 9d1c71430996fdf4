#include "sandbox/routes.h"

namespace plovrin::sandbox {

// The one list of the service's routes. Where two routes match a request equally well, the one
// added first answers, so the order is kept as it is.
void addAllRoutes(Router& router) {
  addSignInRoutes(router);
  addApprovalRoutes(router);
  addCategoryRoutes(router);
  addTopicRoutes(router);
  addRatingRoutes(router);
  addTrackingRoutes(router);
  addNoteRoutes(router);
  addSpaceRoutes(router);
  addSpaceMemberRoutes(router);
  addSpaceInvitationRoutes(router);
  addSpaceInviteLinkRoutes(router);
  addSpaceAvatarRoutes(router);
  addCollectionRoutes(router);
  addCollectionTopicRoutes(router);
  addTierRoutes(router);
  addReleaseRoutes(router);
  addFriendRoutes(router);
  addProfileRoutes(router);
  addComparisonRoutes(router);
  addRecommendationRoutes(router);
  addReactionRoutes(router);
  addRatingPlanRoutes(router);
  addNotificationRoutes(router);
  addFeedRoutes(router);
  addStatsRoutes(router);
  addRecapRoutes(router);
  addStoryRoutes(router);
  addImportRoutes(router);
  addSteamRoutes(router);
  addStarterRoutes(router);
  addFeedbackRoutes(router);
  addTrashRoutes(router);
  addSearchRoutes(router);
  addCoverSearchRoutes(router);
  addTopicWorkRoutes(router);
  addTopicCoverRoutes(router);
  addTopicCopyRoutes(router);
  addTopicMergeRoutes(router);
  addTopicBulkRoutes(router);
}

}  // namespace plovrin::sandbox
