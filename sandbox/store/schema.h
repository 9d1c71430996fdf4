// The sandbox's tables. Times are whole seconds since the epoch (UTC); dates of ratings are
// "YYYY-MM-DD" texts; every record that the API names has a public id in "pid".
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Creates the tables that are missing and adds the columns that later versions added to an
// existing database; the rows of an existing database are kept.
Status createSchema(Database& db);

}  // namespace plovrin::sandbox
