// The tables of keeping a library in order: imports of other services' export files with
// their rows, the linked Steam account and the games brought in from it, the first-run setup,
// and what people sent the team (feedback and reports). Kept apart from the library's tables
// so that each can grow on its own.
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Creates the upkeep tables that are missing; the rows of an existing database are kept.
Status createUpkeepSchema(Database& db);

}  // namespace plovrin::sandbox
