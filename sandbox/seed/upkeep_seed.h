// The demo's upkeep: what the demo user already sent the team (an idea the team answered, and
// a problem still waiting) and the first-run setup done, since the demo library exists.
#pragma once

#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Runs inside the demo seeding's transaction.
Status writeUpkeepDemo(Database& db, const Settings& settings);

}  // namespace plovrin::sandbox
