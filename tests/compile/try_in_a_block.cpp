// PLOVRIN_TRY as it is meant to be used: compiles (the control for try_under_an_if.cpp).
#include "support/result.h"

namespace plovrin {

Result<int> number(bool given) {
  if (!given) return Error("no number");
  return 7;
}

Result<int> twice(bool given) {
  if (given) {
    PLOVRIN_TRY(int value, number(given));
    return value * 2;
  }
  // clang-format off
  PLOVRIN_TRY(int a, number(true)); PLOVRIN_TRY(int b, number(true));  // two on one line
  // clang-format on
  return a + b;
}

}  // namespace plovrin
