// Yearly recaps: a user's year in review from their stored ratings, private ones included,
// and whether the user published it on their profile. Others may read a published recap only.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// The recap of the owner's year: {"year", "isShared", "shareUrl" (when shared), "owner",
// "headline", "topRated", "bestDiscovery", "chapters"}.
Result<JSON> recapJSON(const Call& call, const User& owner, int year);

// The year of a recap's address: a whole number from 1900 to 2999, else 404.
Result<int> recapYear(const std::string& text);

}  // namespace plovrin::sandbox
