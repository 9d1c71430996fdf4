// The tracking endpoints: a topic's status and progress, and the tracking queue across the whole
// library. Ids are escaped as one path segment each; errors are those of the Client, passed up
// unchanged.
#pragma once

#include <string>

#include "api/client.h"
#include "api/lists.h"
#include "api/tracking_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// Sets a topic's status as given (the caller checks it); gives the tracking the service sends
// back, without its message.
Result<Tracking> SetStatus(Client& client, const Context& ctx, const std::string& categoryID,
                           const std::string& topicID, const std::string& status);
Status ClearStatus(Client& client, const Context& ctx, const std::string& categoryID,
                   const std::string& topicID);
// Sets what the input gives of a topic's progress; gives the tracking sent back.
Result<Tracking> SetProgress(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const ProgressInput& input);
// GET tracking: one page of the queue; the filters "status", "kind" and "category" go in the
// query's Filters.
Result<List<TrackedTopic>> TrackingQueue(Client& client, const Context& ctx, const ListQuery& query);

}  // namespace plovrin::api
