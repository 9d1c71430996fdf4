// The service's routes. Each domain's folder defines the functions that add its route families to
// the router (addCategoryRoutes in library/categories.cpp, and so on); addAllRoutes (routes.cpp) is
// the one list that adds every family, and the only place that calls them.
#pragma once

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// sign_in/
void addSignInRoutes(Router& router);    // /oauth/device/code, /oauth/token, me, session
void addApprovalRoutes(Router& router);  // the approval page at /device

// library/
void addCategoryRoutes(Router& router);  // categories, their forms and duplicates
void addTopicRoutes(Router& router);     // topics, covers, move
void addRatingRoutes(Router& router);    // a topic's ratings
void addTrackingRoutes(Router& router);  // status, progress and the tracking queue
void addNoteRoutes(Router& router);      // notes and replies

// spaces/
void addSpaceRoutes(Router& router);            // spaces: lists, one, forms, saving, deleting, leaving
void addSpaceMemberRoutes(Router& router);      // members: list, role, removal
void addSpaceInvitationRoutes(Router& router);  // invitations: sending, withdrawing, answering
void addSpaceInviteLinkRoutes(Router& router);  // invite links: making, listing, revoking, joining
void addSpaceAvatarRoutes(Router& router);      // a space's picture: setting, taking away, serving

// collections/
void addCollectionRoutes(Router& router);       // collections: lists, one, forms, saving, deleting
void addCollectionTopicRoutes(Router& router);  // putting topics in and out, their order
void addTierRoutes(Router& router);             // a collection's tiers and the topics' places in them

// releases/
void addReleaseRoutes(Router& router);  // downloads/cli and the release files

// social/
void addFriendRoutes(Router& router);          // friends, requests and suggestions
void addProfileRoutes(Router& router);         // someone's profile
void addComparisonRoutes(Router& router);      // taste comparison with someone
void addRecommendationRoutes(Router& router);  // recommendations sent, received, taken, set aside
void addReactionRoutes(Router& router);        // reactions on ratings and notes
void addRatingPlanRoutes(Router& router);      // planning the topic of someone's rating
void addNotificationRoutes(Router& router);    // notifications: list, read, unread, open
void addFeedRoutes(Router& router);            // the activity feed and a space's feed

// stats/
void addStatsRoutes(Router& router);  // stats for a period
void addRecapRoutes(Router& router);  // yearly recaps and their sharing
void addStoryRoutes(Router& router);  // story images

// imports/
void addImportRoutes(Router& router);   // uploads of export files, their preview, start and report
void addSteamRoutes(Router& router);    // the linked Steam account, its games, importing them
void addStarterRoutes(Router& router);  // the first-run setup

// feedback/
void addFeedbackRoutes(Router& router);  // feedback to the team and reports of content

// library_upkeep/
void addTrashRoutes(Router& router);        // the trash: list, restore, purge, empty
void addSearchRoutes(Router& router);       // search over what the caller can reach
void addCoverSearchRoutes(Router& router);  // covers/search and the catalogue's cover images
void addTopicWorkRoutes(Router& router);    // linking a topic to a work and unlinking it
void addTopicCoverRoutes(Router& router);   // taking a topic's cover away
void addTopicCopyRoutes(Router& router);    // copying a topic into a library
void addTopicMergeRoutes(Router& router);   // folding a duplicate into a topic
void addTopicBulkRoutes(Router& router);    // one change to many topics

// Every route of the service.
void addAllRoutes(Router& router);

}  // namespace plovrin::sandbox
