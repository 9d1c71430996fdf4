// An index of topics by their trimmed, case-folded names, so that an import finds the topic a row
// is without reading its whole category. It is kept in the connection's temporary schema, a TEMP
// table that TEMP triggers on topics keep up to date: nothing of it is stored in the database
// file, which other tools can still open and change without the sandbox's SQL functions, and it
// follows every change of a topic's name or category, whatever route makes it.
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Makes the index, filled from the topics, when this connection has none yet.
Status ensureTopicNameIndex(Database& db);

}  // namespace plovrin::sandbox
