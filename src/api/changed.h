// The result of a change whose reply carries a record: the record the service sent back and the
// change's Outcome (its message, and the trash item that can undo it).
#pragma once

#include "api/client.h"

namespace plovrin::api {

template <class T>
struct Changed {
  T Value;
  api::Outcome Outcome;
};

}  // namespace plovrin::api
