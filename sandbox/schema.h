// The sandbox's tables. Times are whole seconds since the epoch (UTC); dates of ratings are
// "YYYY-MM-DD" texts; every record that the API names has a public id in "pid".
#pragma once

#include "sandbox/database.h"

namespace plovrin::sandbox {

// Creates the tables that are missing; an existing database is left as it is.
Status createSchema(Database& db);

}  // namespace plovrin::sandbox
