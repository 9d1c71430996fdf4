// The table of topics' links to real-world works. Kept apart from the library's tables so that
// each can grow on its own.
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Creates the table when it is missing and adds the columns an older one lacks; the rows of an
// existing database are kept.
Status createWorkLinkSchema(Database& db);

}  // namespace plovrin::sandbox
