// Friendships: asking, answering and withdrawing friend requests, and ending a friendship.
// The routes use these, and so does the demo seed, so that its friends come about as a user's
// would: by a request and its acceptance, with their notifications.
#pragma once

#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// Sends the caller's request to `other`, or accepts theirs when they sent one first. The message
// for the caller; 422 when they are the caller or friends already.
Result<std::string> requestFriendship(const Call& call, const User& other);

// Accepts the request that `other` sent the caller, else 404.
Result<std::string> acceptFriendship(const Call& call, const User& other);

}  // namespace plovrin::sandbox
