// Entries that the service itself adds to a topic's notes: status and progress changes, and
// ratings (shown with the rating's current score while it is not deleted).
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

Status recordEvent(const Call& call, int64_t topicID, const std::string& kind, const JSON& event);
Status recordRatingEntry(const Call& call, int64_t topicID, int64_t ratingID);

}  // namespace plovrin::sandbox
