// What the routes of topic upkeep share: the topic a route names, who may change it, and the
// reply that carries the changed topic.
#pragma once

#include <string>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

struct UpkeepTopic {
  CategoryRow category;
  TopicRow topic;
};

// The topic of the route's {category} and {topic}, else 404.
Result<UpkeepTopic> routeTopic(const Call& call);

// Changing a topic is for the one who added it and for those who may manage its category.
Status mayChangeTopic(const Call& call, const CategoryRow& category, const TopicRow& topic);

// {"message", "data": the topic as reading it gives it}.
Result<Reply> changedTopicReply(const Call& call, const CategoryRow& category, int64_t topicID,
                                const std::string& message, int status = 200);

}  // namespace plovrin::sandbox
