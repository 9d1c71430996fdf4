/*
 * Builds the routes and bodies for tidying topics and hands them to the Client or to topicChange.
 * Linking, unlinking and copying go through topicChange, which gives back a topic; merging and
 * bulk changes decode a small extra record beside the outcome, because their replies carry one
 * more member that the caller needs. Nothing is kept between calls.
 */
#include "api/topic_upkeep.h"

#include <utility>

#include "api/library.h"
#include "api/lists.h"
#include "api/record_reply.h"

namespace plovrin::api {

// The shapes of replies read here and nowhere else. They are not in an unnamed namespace because
// only their decoders are used, and an unused encoder there is a warning of its own.
namespace topic_upkeep_replies {

struct Merged {
  std::string TrashItemID;
};
PLOVRIN_RECORD(Merged, field("trashItemId", &Merged::TrashItemID))

struct BulkChanged {
  // Starts empty and ends empty for a null or missing "error", so an empty string means that no
  // topic was reported as left alone.
  std::string Error;  // null when every topic changed
};
PLOVRIN_RECORD(BulkChanged, field("error", &BulkChanged::Error))

}  // namespace topic_upkeep_replies

namespace {

// Only the two ids need escaping: topicRoute("films", "t/1", "work") gives the topic segment
// t%2F1. The tail is appended as it stands, so it must be a fixed word of this code and not input.
std::string topicRoute(const std::string& categoryID, const std::string& topicID, std::string_view tail) {
  return pathOf({"categories", categoryID, "topics", topicID}) + "/" + std::string(tail);
}

}  // namespace

Result<Changed<TopicDetail>> LinkWork(Client& client, const Context& ctx, const std::string& categoryID,
                                      const std::string& topicID, const WorkInput& work) {
  return topicChange(client, ctx, "POST", topicRoute(categoryID, topicID, "work"), plovrin::toJSON(work));
}

Result<Changed<TopicDetail>> UnlinkWork(Client& client, const Context& ctx, const std::string& categoryID,
                                        const std::string& topicID) {
  return topicChange(client, ctx, "DELETE", topicRoute(categoryID, topicID, "work"), {});
}

Result<Changed<TopicDetail>> CopyTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const CopyInput& copy) {
  return topicChange(client, ctx, "POST", topicRoute(categoryID, topicID, "copy"), plovrin::toJSON(copy));
}

Result<Outcome> MergeTopic(Client& client, const Context& ctx, const std::string& topicID,
                           const std::string& duplicateID, const MergeParts& parts) {
  JSON body{{"duplicate_id", duplicateID}};
  // The duplicate is named by its own member; a part cannot rename it.
  for (const auto& [part, from] : parts) {
    // Without this test, the parts {"duplicate_id": "t3"} would overwrite the id set above and
    // merge t3 instead of the topic asked for.
    if (part != "duplicate_id") body[part] = from;
  }
  topic_upkeep_replies::Merged merged;
  PLOVRIN_TRY(auto outcome,
              client.change(ctx, "POST", pathOf({"topics", topicID, "merge"}), body, into(merged)));
  // The outcome may already hold a trash item from the reply's header, and that one is kept; the
  // body's "trashItemId" only fills a gap.
  if (outcome.TrashItem.empty()) outcome.TrashItem = std::move(merged.TrashItemID);
  return outcome;
}

Result<BulkOutcome> Bulk(Client& client, const Context& ctx, const std::string& categoryID,
                         const BulkInput& change) {
  topic_upkeep_replies::BulkChanged changed;
  PLOVRIN_TRY(auto outcome, client.change(ctx, "POST", pathOf({"categories", categoryID, "topics"}) + "/bulk",
                                          plovrin::toJSON(change), into(changed)));
  // A reply that names topics left alone still arrives here as a success, so callers must look at
  // Error as well as at the result.
  return BulkOutcome{std::move(outcome.Message), std::move(outcome.TrashItem), std::move(changed.Error)};
}

Result<Outcome> RemoveCover(Client& client, const Context& ctx, const std::string& categoryID,
                            const std::string& topicID) {
  return client.change(ctx, "DELETE", topicRoute(categoryID, topicID, "cover"));
}

}  // namespace plovrin::api
