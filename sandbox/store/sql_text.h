// The text helpers of text.h as SQL functions, so that lists can sort and search names in their
// statements and page there, exactly as the helpers compare them:
//   sort_key(name)  the key that sorts names as people expect (sortKey)
//   folded(text)    the text case-folded; instr(folded(name), folded(part)) > 0 is
//                   containsIgnoringCase(name, part) for a part that is not empty
#pragma once

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

Status defineTextFunctions(Database& db);

}  // namespace plovrin::sandbox
