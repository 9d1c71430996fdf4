/*
 * Finds the topic a route names, decides whether the caller may change it, and builds the reply
 * after the change. Handlers use the three functions in that order, passing on the rows that
 * routeTopic found.
 */
#include "sandbox/library_upkeep/topic_upkeep.h"

#include "sandbox/store/records.h"

namespace plovrin::sandbox {

Result<UpkeepTopic> routeTopic(const Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, call.param("topic")));
  return UpkeepTopic{std::move(category), std::move(topic)};
}

Status mayChangeTopic(const Call& call, const CategoryRow& category, const TopicRow& topic) {
  if (topic.ownerID == call.me().id) return ok();
  return mayManage(call, category);
}

Result<Reply> changedTopicReply(const Call& call, const CategoryRow& category, int64_t topicID,
                                const std::string& message, int status) {
  // The topic is read again, because the caller's row dates from before the change; visibleTopic
  // looks it up by pid, not row id.
  PLOVRIN_TRY(auto row, call.db.one("SELECT pid FROM topics WHERE id = ?", {topicID}));
  if (!row) return errorf("topic {} is gone", topicID);
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, row->text("pid")));
  PLOVRIN_TRY(auto data, topicJSON(call, category, topic));
  return jsonReply(JSON{{"message", message}, {"data", std::move(data)}}, status);
}

}  // namespace plovrin::sandbox
