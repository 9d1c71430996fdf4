#include "sandbox/store/sql_text.h"

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

// No memory of earlier texts: the lists that sort and search topics by name read the connection's
// name index (library/topic_name_index.h), which maps each name once, when the topic is written.
Status defineTextFunctions(Database& db) {
  PLOVRIN_CHECK(db.defineTextFunction("sort_key", sortKey));
  return db.defineTextFunction("folded", folded);
}

}  // namespace plovrin::sandbox
