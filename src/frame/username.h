// People are named by their username, written with or without the "@" that marks one in text.
// Usernames go into request paths, so one that cannot be a username is refused before anything
// is sent.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin {

// The username without one leading "@" ("@@mara" keeps its second one). Empty, "." or "..", or
// holding a blank, a control character, "/", "\\", "?", "#" or "%": exit 2.
Result<std::string> usernameArg(std::string_view given);

}  // namespace plovrin
