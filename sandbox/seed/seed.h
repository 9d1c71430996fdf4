// The demo library that `--seed demo` fills in, so that a first look is not empty: three
// categories with different scales (one with weighted dimensions), topics with rating
// histories and tracking, notes with a reply, collections, and a space shared with a second
// account. Seeding happens once per database.
#pragma once

#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Fills the demo library of the primary account, unless this database was seeded before.
// Runs in one transaction.
Status seedDemo(Database& db, const Settings& settings);

}  // namespace plovrin::sandbox
