// People as others see them: finding someone by username, how two people stand to each other
// (friends, a request one way or the other, or nothing), and who a user's friends are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// {"name", "username"}
JSON personJSON(const User& user);

// The account with this username (a leading "@" is allowed), else 404.
Result<User> personNamed(const Call& call, const std::string& username);

Result<bool> areFriends(Database& db, int64_t a, int64_t b);
Result<bool> requestPending(Database& db, int64_t from, int64_t to);

// How `me` stands to `other`: "self", "friends", "request_sent", "request_received" or "none".
Result<std::string> relationshipOf(Database& db, int64_t me, int64_t other);

// The ids of the user's friends.
Result<std::vector<int64_t>> friendIdsOf(Database& db, int64_t userID);

// Whether the two belong to a space together.
Result<bool> shareASpace(Database& db, int64_t a, int64_t b);

}  // namespace plovrin::sandbox
