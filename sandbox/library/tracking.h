// Tracking: where the caller stands with a topic (a status and a progress). Used by the
// tracking routes and by adding a topic with a status.
#pragma once

#include <string>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// Sets the caller's status on the topic (one of kStatuses), dating the start and the finish,
// and records the change in the topic's notes.
Status applyStatus(const Call& call, const TopicRow& topic, const std::string& status);

}  // namespace plovrin::sandbox
