/*
 * Gathers the four upkeep route groups behind one call on the same router.
 */
#include "sandbox/upkeep_routes.h"

#include "sandbox/routes.h"

namespace plovrin::sandbox {

void addUpkeepRoutes(Router& router) {
  addImportRoutes(router);
  addSteamRoutes(router);
  addStarterRoutes(router);
  addFeedbackRoutes(router);
}

}  // namespace plovrin::sandbox
