/*
 * Decides whether a topic's move would carry other people's data out of a space. Only a topic that
 * starts in a space and ends outside it needs the query.
 */
#include "sandbox/spaces/space_departure.h"

namespace plovrin::sandbox {

Result<bool> movesOthersDataOutOfSpace(const Call& call, const CategoryRow& from, const CategoryRow& to,
                                       const TopicRow& topic) {
  if (!from.spaceID || to.spaceID == from.spaceID) return false;
  // One matching row from any of the three tables settles it, hence LIMIT 1.
  PLOVRIN_TRY(auto others,
              call.db.one("SELECT 1 FROM ratings WHERE topic_id = ?1 AND user_id <> ?2"
                          " UNION ALL SELECT 1 FROM notes WHERE topic_id = ?1 AND user_id <> ?2"
                          " UNION ALL SELECT 1 FROM tracking WHERE topic_id = ?1 AND user_id <> ?2 LIMIT 1",
                          {topic.id, call.me().id}));
  return others.has_value();
}

}  // namespace plovrin::sandbox
