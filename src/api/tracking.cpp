/*
 * Sets, clears and lists the tracking of topics. The two setters send a PUT and decode the
 * tracking from the reply's "data", clearing sends a DELETE and reports only success or error, and
 * the queue is read a page at a time through the shared list decoder.
 */
#include "api/tracking.h"

#include "api/list_decode.h"
#include "api/record_reply.h"

namespace plovrin::api {

namespace {

// The part goes through pathOf with the ids, so topicPart("films", "t1", "status") gives the route
// categories/films/topics/t1/status.
std::string topicPart(const std::string& categoryID, const std::string& topicID, const char* part) {
  return pathOf({"categories", categoryID, "topics", topicID, part});
}

}  // namespace

Result<Tracking> SetStatus(Client& client, const Context& ctx, const std::string& categoryID,
                           const std::string& topicID, const std::string& status) {
  Tracking tracking;
  // The outcome of the change is only checked for an error and then dropped, which is why the
  // service's message does not reach the caller.
  PLOVRIN_CHECK(client.change(ctx, "PUT", topicPart(categoryID, topicID, "status"), JSON{{"status", status}},
                              into(tracking), {"data"}));
  return tracking;
}

Status ClearStatus(Client& client, const Context& ctx, const std::string& categoryID,
                   const std::string& topicID) {
  PLOVRIN_CHECK(client.change(ctx, "DELETE", topicPart(categoryID, topicID, "status")));
  return ok();
}

Result<Tracking> SetProgress(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const ProgressInput& input) {
  Tracking tracking;
  PLOVRIN_CHECK(client.change(ctx, "PUT", topicPart(categoryID, topicID, "progress"), plovrin::toJSON(input),
                              into(tracking), {"data"}));
  return tracking;
}

Result<List<TrackedTopic>> TrackingQueue(Client& client, const Context& ctx, const ListQuery& query) {
  return list<TrackedTopic>(client, ctx, "tracking", query.values(), {"items"});
}

}  // namespace plovrin::api
