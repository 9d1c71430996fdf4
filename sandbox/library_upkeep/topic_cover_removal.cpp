// Taking a topic's cover away. Taking away a cover that is not there is no error: the topic
// ends without one either way.
#include <fmt/format.h>

#include "sandbox/library_upkeep/topic_upkeep.h"
#include "sandbox/routes.h"

namespace plovrin::sandbox {

namespace {

Result<Reply> removeCover(Call& call) {
  PLOVRIN_TRY(auto target, routeTopic(call));
  PLOVRIN_CHECK(mayChangeTopic(call, target.category, target.topic));
  PLOVRIN_CHECK(call.db.exec("DELETE FROM covers WHERE topic_id = ?", {target.topic.id}));
  if (call.db.changes() == 0)
    return jsonReply(JSON{{"message", fmt::format("{} has no cover.", target.topic.name)}});
  PLOVRIN_CHECK(call.db.exec("UPDATE topics SET updated_at = ? WHERE id = ?", {call.now, target.topic.id}));
  return jsonReply(JSON{{"message", fmt::format("The cover of {} is gone.", target.topic.name)}});
}

}  // namespace

void addTopicCoverRoutes(Router& router) {
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}/cover", Access::signedIn, removeCover);
}

}  // namespace plovrin::sandbox
