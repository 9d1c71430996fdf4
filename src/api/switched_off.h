// A service may run without some of its features (imports, the Steam link) and then answers
// every route of one with 404. Such a 404 is told apart from the plain "no such id" of the rest
// of the program, because the user cannot tell from it which of the two happened.
#pragma once

#include <string_view>

#include "support/error.h"

namespace plovrin::api {

// For a 404 from the service: an error of exit code 5 saying "not found: <what> switched off on
// this server, or what was named does not exist" (what is "Imports are", say). Any other error
// is returned unchanged. The service's 404 is not kept in the chain: the fixed not-found line
// printed for it would hide this message.
Error switchedOff(const Error& err, std::string_view what);

}  // namespace plovrin::api
