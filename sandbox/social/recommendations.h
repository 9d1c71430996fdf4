// Recommending a topic to a friend: the recommendation waits in the friend's inbox, and the
// friend is notified. The recommendation routes use this, and so does the demo seed.
#pragma once

#include <optional>
#include <string>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

Status recommendTopic(const Call& call, const TopicRow& topic, const User& recipient,
                      const std::optional<std::string>& note);

}  // namespace plovrin::sandbox
