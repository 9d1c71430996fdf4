// The sandbox's tables. Times are whole seconds since the epoch (UTC); dates of ratings are
// "YYYY-MM-DD" texts; every record that the API names has a public id in "pid".
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Creates the tables that are missing and adds the columns that later versions added to an
// existing database; the rows of an existing database are kept.
Status createSchema(Database& db);

// For a bulk load in one transaction (the bench seed): the indexes that the lists page by, taken
// away while the rows go in and made again after, which sorts each once rather than searching
// each for every row.
Status dropListIndexes(Database& db);
Status createListIndexes(Database& db);

}  // namespace plovrin::sandbox
