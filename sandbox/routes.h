// The service's routes by domain. Each function adds its domain's routes to the router.
#pragma once

#include "sandbox/library_upkeep_routes.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

void addSignInRoutes(Router& router);           // /oauth/device/code, /oauth/token, me, session
void addApprovalRoutes(Router& router);         // the approval page at /device
void addCategoryRoutes(Router& router);         // categories, their forms and duplicates
void addTopicRoutes(Router& router);            // topics, covers, move
void addRatingRoutes(Router& router);           // a topic's ratings
void addTrackingRoutes(Router& router);         // status, progress and the tracking queue
void addNoteRoutes(Router& router);             // notes and replies
void addSpaceRoutes(Router& router);            // spaces, their members, categories and collections
void addCollectionRoutes(Router& router);       // collections: lists, one, forms, saving, deleting
void addCollectionTopicRoutes(Router& router);  // putting topics in and out, their order
void addTierRoutes(Router& router);             // a collection's tiers and the topics' places in them
void addReleaseRoutes(Router& router);          // downloads/cli and the release files
void addFriendRoutes(Router& router);           // friends, requests and suggestions
void addProfileRoutes(Router& router);          // someone's profile
void addComparisonRoutes(Router& router);       // taste comparison with someone
void addRecommendationRoutes(Router& router);   // recommendations sent, received, taken, set aside
void addReactionRoutes(Router& router);         // reactions on ratings and notes
void addRatingPlanRoutes(Router& router);       // planning the topic of someone's rating
void addNotificationRoutes(Router& router);     // notifications: list, read, unread, open
void addFeedRoutes(Router& router);             // the activity feed and a space's feed
void addStatsRoutes(Router& router);            // stats for a period
void addRecapRoutes(Router& router);            // yearly recaps and their sharing
void addStoryRoutes(Router& router);            // story images
void addUpkeepRoutes(Router& router);           // imports, Steam, the first-run setup, feedback and reports

inline void addAllRoutes(Router& router) {
  addSignInRoutes(router);
  addApprovalRoutes(router);
  addCategoryRoutes(router);
  addTopicRoutes(router);
  addRatingRoutes(router);
  addTrackingRoutes(router);
  addNoteRoutes(router);
  addSpaceRoutes(router);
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
  addUpkeepRoutes(router);
  addLibraryUpkeepRoutes(router);
}

}  // namespace plovrin::sandbox
