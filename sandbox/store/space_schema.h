// The tables of a space's membership beyond its members: invitations waiting for an answer,
// invite links, and the space's picture. Kept apart from the library's tables so that each
// can grow on its own.
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Creates the membership tables that are missing; the rows of an existing database are kept.
Status createSpaceSchema(Database& db);

}  // namespace plovrin::sandbox
