// The routes of keeping a library in order, by domain; addUpkeepRoutes (routes.h) adds them all.
#pragma once

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

void addImportRoutes(Router& router);    // uploads of export files, their preview, start and report
void addSteamRoutes(Router& router);     // the linked Steam account, its games, importing them
void addStarterRoutes(Router& router);   // the first-run setup
void addFeedbackRoutes(Router& router);  // feedback to the team and reports of content

}  // namespace plovrin::sandbox
