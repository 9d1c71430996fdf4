// The routes of keeping a library tidy: the trash, search, the catalogue of works behind cover
// search and linking, and the upkeep of topics (links to works, copies, merges, bulk changes,
// covers taken away).
#pragma once

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

void addTrashRoutes(Router& router);        // the trash: list, restore, purge, empty
void addSearchRoutes(Router& router);       // search over what the caller can reach
void addCoverSearchRoutes(Router& router);  // covers/search and the catalogue's cover images
void addTopicWorkRoutes(Router& router);    // linking a topic to a work and unlinking it
void addTopicCoverRoutes(Router& router);   // taking a topic's cover away
void addTopicCopyRoutes(Router& router);    // copying a topic into a library
void addTopicMergeRoutes(Router& router);   // folding a duplicate into a topic
void addTopicBulkRoutes(Router& router);    // one change to many topics

inline void addLibraryUpkeepRoutes(Router& router) {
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
