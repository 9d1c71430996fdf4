// One change to many topics of a category: move them to another category, put them in a
// collection, set the caller's status, or move them to the trash. The request is judged whole
// first (its action and its target); then each topic is changed or left as it was, with the
// reason told in "error". Everything happens in the request's one transaction.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "sandbox/collections/collection_access.h"
#include "sandbox/library/tracking.h"
#include "sandbox/library_upkeep/topic_upkeep.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/spaces/space_departure.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

const Words kBulkActions = {"move", "collect", "status", "delete"};
constexpr size_t kMostBulkTopics = 500;

// The request once read. The member that belongs to the action is filled in and the others stay
// empty. A request for "move" without a destination, or for "collect" without a collection, never
// gets past readBulkRequest, which is why changeOne and bulkMessage read the optionals without a
// check.
struct BulkRequest {
  std::string action;
  std::vector<std::string> topics;
  std::optional<CategoryRow> destination;   // move
  std::optional<CollectionRow> collection;  // collect
  std::string status;                       // status
};

// Faults go into the problems and not into the result, so the list returned may be empty or
// partial; it may be used only once the problems have been checked.
Result<std::vector<std::string>> readBulkTopics(const JSON& body, Problems& problems) {
  std::vector<std::string> topics;
  const JSON* list = body.is_object() && body.contains("topics") ? &body["topics"] : nullptr;
  if (!list || !list->is_array() || list->empty()) {
    problems.add("topics", "Name the topics, as a list of ids.");
    return topics;
  }
  // Entries are counted before repeats are dropped, so 501 entries naming the same topic are
  // refused too.
  if (list->size() > kMostBulkTopics) {
    problems.add("topics", fmt::format("At most {} topics can be changed at once.", kMostBulkTopics));
    return topics;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_string()) {
      // Reading goes on after a bad entry so that each gets its own field: for ["a", 5, "b", null]
      // these are "topics.1" and "topics.3".
      problems.add(fmt::format("topics.{}", i), "Each topic is named by its id, as text.");
      continue;
    }
    topics.push_back((*list)[i].get<std::string>());
  }
  return topics;
}

// Checks the target of the action against the category the topics are in. A target that does not
// fit is added to the problems and the result is still ok, so it is reported along with faults in
// the topics. An unknown action matches no branch here and adds nothing to the problem already
// noted for it.
Status readBulkTarget(const Call& call, const CategoryRow& category, Fields& fields, BulkRequest& request,
                      Problems& problems) {
  if (request.action == "move") {
    std::string to = trimmed(fields.text("category_id").value_or(""));
    if (to.empty()) {
      problems.add("category_id", "Name the category to move the topics to.");
      return ok();
    }
    auto destination = visibleCategory(call, to);
    if (!destination) {
      problems.add("category_id", fmt::format("There is no category {} that you can see.", to));
    } else if (destination->id == category.id) {
      problems.add("category_id", fmt::format("The topics are in {} already.", category.name));
    } else if (destination->scale.min != category.scale.min || destination->scale.max != category.scale.max) {
      // A move changes the topic's row and leaves its ratings as they are, so a score of 8 given
      // on a scale of 1 to 10 would fall outside one of 1 to 5.
      problems.add("category_id",
                   fmt::format("{} rates from {} to {} and {} from {} to {}; topics move only "
                               "between categories with the same scale.",
                               category.name, category.scale.min, category.scale.max, destination->name,
                               destination->scale.min, destination->scale.max));
    } else {
      request.destination = *destination;
    }
  }
  if (request.action == "collect") {
    std::string to = trimmed(fields.text("collection_id").value_or(""));
    if (to.empty()) {
      problems.add("collection_id", "Name the collection to put the topics in.");
      return ok();
    }
    auto collection = visibleCollection(call, to);
    if (!collection) {
      problems.add("collection_id", fmt::format("There is no collection {} that you can see.", to));
      return ok();
    }
    // Asked only once the collection is known to be visible. Unlike the problems around it, a
    // refusal here ends the reading at once, and faults found so far are not reported with it.
    PLOVRIN_CHECK(mayChangeCollection(call, *collection));
    PLOVRIN_TRY(auto library, libraryOf(call, *collection));
    bool inLibrary = std::any_of(library.begin(), library.end(),
                                 [&](const CategoryRow& c) { return c.id == category.id; });
    if (!inLibrary) {
      problems.add("collection_id", fmt::format("{} holds topics of another library than {}.",
                                                collection->name, category.name));
    } else {
      request.collection = *collection;
    }
  }
  if (request.action == "status") {
    request.status = fields.text("status").value_or("");
    if (!isOneOf(request.status, kStatuses)) {
      problems.add("status", fmt::format("The status must be {}.", listed(kStatuses)));
    }
  }
  return ok();
}

Result<BulkRequest> readBulkRequest(const Call& call, const CategoryRow& category) {
  Problems problems;
  Fields fields(call.body, problems);
  BulkRequest request;
  request.action = fields.text("action").value_or("");
  if (!isOneOf(request.action, kBulkActions)) {
    problems.add("action", fmt::format("The action must be {}.", listed(kBulkActions)));
  }
  PLOVRIN_TRY(auto topics, readBulkTopics(call.body, problems));
  request.topics = std::move(topics);
  PLOVRIN_CHECK(readBulkTarget(call, category, fields, request, problems));
  // This has to stay after both readers and before the return: it is what keeps a half-filled
  // request from reaching changeOne.
  PLOVRIN_CHECK(problems.status());
  return request;
}

// Changes one topic; the reason it was left as it was, or nothing when it changed.
Result<std::optional<std::string>> changeOne(const Call& call, const CategoryRow& category,
                                             const BulkRequest& request, const TopicRow& topic,
                                             std::string& trashItem) {
  // A reason is an ordinary result: the caller notes it and goes on to the next topic. A failure
  // passed on by the macros below ends the whole request instead. This check holds for all four
  // actions, setting one's own status included.
  if (!mayChangeTopic(call, category, topic)) return std::optional<std::string>("you may not change it");
  if (request.action == "move") {
    const CategoryRow& to = *request.destination;
    PLOVRIN_TRY(auto othersData, movesOthersDataOutOfSpace(call, category, to, topic));
    if (othersData) return std::optional<std::string>(kOthersDataStays);
    // The topic keeps its visibility if the destination allows it, and otherwise takes the
    // destination's own.
    std::string visibility =
        isOneOf(topic.visibility, visibilitiesFor(to)) ? topic.visibility : to.visibility;
    PLOVRIN_CHECK(
        call.db.exec("UPDATE topics SET category_id = ?, visibility = ?, updated_at = ? WHERE id = ?",
                     {to.id, visibility, call.now, topic.id}));
  } else if (request.action == "collect") {
    // Only a row put in by hand counts as being there already. A topic with by_hand at 0 goes on
    // to the insert, which turns its row into one by hand.
    PLOVRIN_TRY(auto there, call.db.one("SELECT by_hand FROM collection_topics WHERE collection_id = ? AND "
                                        "topic_id = ? AND by_hand = 1",
                                        {request.collection->id, topic.id}));
    if (there) return std::optional<std::string>("it is in " + request.collection->name + " already");
    // The exclusion goes first, or the topic would be both in the collection and excluded from it.
    PLOVRIN_CHECK(call.db.exec("DELETE FROM collection_exclusions WHERE collection_id = ? AND topic_id = ?",
                               {request.collection->id, topic.id}));
    // A new topic goes to the end: after positions 0, 1 and 4 it gets 5, and in an empty
    // collection 0. If the topic has a row already, the conflict clause sets by_hand alone, so its
    // position stays.
    PLOVRIN_CHECK(call.db.exec(
        "INSERT INTO collection_topics (collection_id, topic_id, position, by_hand) VALUES (?, ?, "
        "(SELECT COALESCE(MAX(position) + 1, 0) FROM collection_topics WHERE collection_id = ?), 1) "
        "ON CONFLICT (collection_id, topic_id) DO UPDATE SET by_hand = 1",
        {request.collection->id, topic.id, request.collection->id}));
  } else if (request.action == "status") {
    PLOVRIN_TRY(auto current, statusOf(call.db, call.me().id, topic.id));
    // Setting the same status again would change nothing, so the topic is told as skipped and not
    // counted as changed.
    if (current == request.status) return std::optional<std::string>("it is " + request.status + " already");
    PLOVRIN_CHECK(applyStatus(call, topic, request.status));
  } else {
    // This branch is "delete" only because readBulkRequest lets no other action through. An action
    // added to kBulkActions without a branch above would send its topics to the trash.
    PLOVRIN_TRY(auto item, moveToTrash(call, TrashKind::topic, topic.id, topic.name));
    trashItem = item;
  }
  return std::optional<std::string>();
}

std::string topicsWord(size_t count) { return count == 1 ? "1 topic" : fmt::format("{} topics", count); }

// Zero is dealt with first, so the lines below speak only of changes that took place. As in
// changeOne, the last line stands for "delete".
std::string bulkMessage(const BulkRequest& request, size_t changed) {
  if (changed == 0) return "Nothing changed.";
  if (request.action == "move")
    return fmt::format("Moved {} to {}.", topicsWord(changed), request.destination->name);
  if (request.action == "collect") {
    return fmt::format("Put {} in {}.", topicsWord(changed), request.collection->name);
  }
  if (request.action == "status") return fmt::format("Set {} to {}.", topicsWord(changed), request.status);
  return fmt::format("Moved {} to the trash.", topicsWord(changed));
}

// The category and the request are judged before the loop, so a refusal there comes before any
// topic is touched. After that, topics are taken in the order they were named, and one that cannot
// be changed does not stop the rest.
Result<Reply> bulkChange(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto request, readBulkRequest(call, category));
  std::set<std::string> seen;
  std::vector<std::string> skipped;
  std::vector<std::string> trashItems;
  size_t changed = 0;
  for (const auto& pid : request.topics) {
    // A repeated id is passed over without a word, counted neither as changed nor as skipped.
    // Without this, the second "a" in ["a", "a"] would be handled again after its move and told as
    // left behind, though it had changed.
    if (!seen.insert(pid).second) continue;
    auto topic = visibleTopic(call, category, pid);
    if (!topic) {
      skipped.push_back(fmt::format("{} (no such topic in {})", pid, category.name));
      continue;
    }
    // Declared inside the loop so that each topic starts with an empty one; only a move to the
    // trash fills it.
    std::string trashItem;
    PLOVRIN_TRY(auto reason, changeOne(call, category, request, *topic, trashItem));
    if (reason) {
      skipped.push_back(fmt::format("{} ({})", topic->name, *reason));
      continue;
    }
    ++changed;
    if (!trashItem.empty()) trashItems.push_back(trashItem);
  }
  // The category's time moves on only if some topic changed, so a request whose topics were all
  // skipped leaves it alone.
  if (changed > 0)
    PLOVRIN_CHECK(call.db.exec("UPDATE categories SET updated_at = ? WHERE id = ?", {call.now, category.id}));
  JSON error = nullptr;
  if (!skipped.empty()) {
    std::string list;
    // With two skipped the text reads like "2 topics left as they were: Arrival (you may not
    // change it); x9 (no such topic in Films)." With none skipped, "error" stays null.
    for (const auto& one : skipped) list += (list.empty() ? "" : "; ") + one;
    error = fmt::format("{} left as {}: {}.", topicsWord(skipped.size()),
                        skipped.size() == 1 ? "it was" : "they were", list);
  }
  Reply reply = jsonReply(JSON{{"message", bulkMessage(request, changed)},
                               {"error", std::move(error)},
                               {"counts", JSON{{"changed", changed}, {"skipped", skipped.size()}}}});
  // One trash item can be named for undoing; several are in the trash's list.
  if (trashItems.size() == 1) reply.headers.emplace_back("Plovrin-Trash-Item", trashItems.front());
  return reply;
}

}  // namespace

void addTopicBulkRoutes(Router& router) {
  router.add("POST", "/v1/categories/{category}/topics/bulk", Access::signedIn, bulkChange);
}

}  // namespace plovrin::sandbox
