// A person as other records name them: a display name and a username.
#pragma once

#include <string>

#include "support/record.h"

namespace plovrin::api {

// JSON "name", "username".
struct Person {
  std::string Name;
  std::string Username;
};
PLOVRIN_DECLARE_RECORD(Person);

}  // namespace plovrin::api
