// PLOVRIN_TRY under an if without braces must not compile: it declares a variable for the rest of
// the block, so it cannot be one statement, and if it compiled only its first part would depend on
// the condition.
#include "support/result.h"

namespace plovrin {

Result<int> number(bool given) {
  if (!given) return Error("no number");
  return 7;
}

Result<int> twice(bool given) {
  int value = 0;
  if (given) PLOVRIN_TRY(value, number(given));
  return value * 2;
}

}  // namespace plovrin
