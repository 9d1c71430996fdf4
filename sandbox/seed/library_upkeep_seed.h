// The demo's share of topic upkeep: a few of the demo user's topics linked to works of the
// catalogue (with their covers), and one deleted topic waiting in the trash.
#pragma once

#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Runs inside the demo's seeding transaction, after the demo library is written.
Status writeLibraryUpkeepDemo(Database& db, const Settings& settings);

}  // namespace plovrin::sandbox
