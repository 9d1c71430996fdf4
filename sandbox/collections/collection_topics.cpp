// A collection's topics: putting one in by hand, taking one out (a smart collection keeps it
// out), and a new manual order.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/collections/collection_contents.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The entries are the contents as they were before the change; the handlers look topics up in them
// and do not read them again after writing.
struct ChangedCollection {
  CollectionRow collection;
  std::vector<CollectionEntry> entries;  // in the collection's order
};

// The common start of the three handlers. The order matters: the collection must be visible to the
// caller, then open to change by them, and only then are its contents worked out.
Result<ChangedCollection> collectionToChange(const Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  PLOVRIN_CHECK(mayChangeCollection(call, collection));
  PLOVRIN_TRY(auto entries, collectionContents(call, collection));
  return ChangedCollection{std::move(collection), std::move(entries)};
}

// The pointer leads into `entries`, so it holds only while that vector lives unchanged; it is null
// when no entry has the id.
const CollectionEntry* entryWithPid(const std::vector<CollectionEntry>& entries, const std::string& pid) {
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const CollectionEntry& entry) { return entry.topic.pid == pid; });
  return found == entries.end() ? nullptr : &*found;
}

Status touchCollection(const Call& call, const CollectionRow& collection) {
  return call.db.exec("UPDATE collections SET updated_at = ? WHERE id = ?", {call.now, collection.id});
}

Result<Reply> addToCollection(Call& call) {
  PLOVRIN_TRY(auto target, collectionToChange(call));
  const CollectionRow& collection = target.collection;
  Problems problems;
  Fields fields(call.body, problems);
  std::string pid = trimmed(fields.text("topic_id").value_or(""));
  if (pid.empty() && !problems.has("topic_id")) problems.add("topic_id", "Name the topic to put in.");
  PLOVRIN_CHECK(problems.status());
  // The topic is looked up in the whole library and not in the contents, since it need not be in
  // the collection yet.
  PLOVRIN_TRY(auto library, libraryTopics(call, collection));
  auto topic = std::find_if(library.begin(), library.end(),
                            [&](const LibraryTopic& candidate) { return candidate.pid == pid; });
  if (topic == library.end()) {
    return fieldError("topic_id", collection.spaceID
                                      ? fmt::format("There is no topic {} in this space's library.", pid)
                                      : fmt::format("There is no topic {} in your library.", pid));
  }
  // Undoes the exclusion that removeFromCollection() stores for a smart collection, so that the
  // rules may bring the topic in again. Without such a row nothing happens.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM collection_exclusions WHERE collection_id = ? AND topic_id = ?",
                             {collection.id, topic->id}));
  if (const CollectionEntry* entry = entryWithPid(target.entries, pid)) {
    // A topic the rules brought in is now in by hand too, so it stays when the rules change.
    if (!entry->byHand) {
      // A topic brought in by the rules may have no row yet, and the UPDATE below would then
      // change nothing. This gives every topic a row first, in the present order, so nothing
      // moves.
      PLOVRIN_CHECK(keepPlaces(call, collection));
      PLOVRIN_CHECK(
          call.db.exec("UPDATE collection_topics SET by_hand = 1 WHERE collection_id = ? AND topic_id = ?",
                       {collection.id, topic->id}));
    }
    return jsonReply(JSON{{"message", fmt::format("{} was already in {}.", topic->name, collection.name)}});
  }
  // The new place is one past the highest, so 5 after 0, 1 and 4, and 0 when there are no rows. A
  // row may already exist for a topic that is not in the contents, left from when the rules
  // brought it in; it is then marked as put in by hand and moved to the end.
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO collection_topics (collection_id, topic_id, position, by_hand) VALUES (?, ?, "
      "(SELECT COALESCE(MAX(position) + 1, 0) FROM collection_topics WHERE collection_id = ?), 1) "
      "ON CONFLICT (collection_id, topic_id) DO UPDATE SET by_hand = 1, position = excluded.position",
      {collection.id, topic->id, collection.id}));
  PLOVRIN_CHECK(touchCollection(call, collection));
  return jsonReply(JSON{{"message", fmt::format("Put {} in {}.", topic->name, collection.name)}}, 201);
}

Result<Reply> removeFromCollection(Call& call) {
  PLOVRIN_TRY(auto target, collectionToChange(call));
  const CollectionRow& collection = target.collection;
  const CollectionEntry* entry = entryWithPid(target.entries, call.param("topic"));
  if (!entry)
    return notFound(fmt::format("There is no topic {} in {}.", call.param("topic"), collection.name));
  // A topic that only the rules bring in may have no row, in which case this deletes nothing and
  // the exclusion below does the work.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM collection_topics WHERE collection_id = ? AND topic_id = ?",
                             {collection.id, entry->topic.id}));
  std::string message = fmt::format("Took {} out of {}.", entry->topic.name, collection.name);
  // Deleting the row is not enough here, as the rules could bring the topic back on the next read.
  // The exclusion is stored for topics put in by hand too, whether or not the rules match them
  // now.
  if (collection.isSmart) {
    PLOVRIN_CHECK(
        call.db.exec("INSERT OR IGNORE INTO collection_exclusions (collection_id, topic_id) VALUES (?, ?)",
                     {collection.id, entry->topic.id}));
    message += " Its rules leave it out until it is put in again by hand.";
  }
  PLOVRIN_CHECK(touchCollection(call, collection));
  return jsonReply(JSON{{"message", message}});
}

Result<Reply> reorderCollection(Call& call) {
  PLOVRIN_TRY(auto target, collectionToChange(call));
  // A missing key or a body that is no object becomes null, so the check below refuses it like any
  // other value that is not a list. The reference keeps the temporary alive until the function
  // ends.
  const JSON& given =
      call.body.is_object() && call.body.contains("topic_ids") ? call.body.at("topic_ids") : JSON();
  if (!given.is_array()) return fieldError("topic_ids", "The topic ids must be a list.");
  Problems problems;
  std::vector<int64_t> order;
  for (size_t i = 0; i < given.size(); ++i) {
    std::string at = fmt::format("topic_ids.{}", i);
    if (!given[i].is_string()) {
      problems.add(at, "Each topic id must be text.");
      continue;
    }
    const CollectionEntry* entry = entryWithPid(target.entries, given[i].get<std::string>());
    if (!entry) {
      problems.add(at, fmt::format("There is no topic {} in {}.", given[i].get<std::string>(),
                                   target.collection.name));
      continue;
    }
    // An id given twice keeps its first place.
    if (std::find(order.begin(), order.end(), entry->topic.id) == order.end())
      order.push_back(entry->topic.id);
  }
  // Nothing has been written up to here, so one bad id leaves the old order untouched.
  PLOVRIN_CHECK(problems.status());
  // Topics left out of the list follow in the order they had: with A, B, C, D in the collection, a
  // list of C, A gives C, A, B, D. An empty list therefore stores the present order.
  for (const auto& entry : target.entries) {
    if (std::find(order.begin(), order.end(), entry.topic.id) == order.end()) order.push_back(entry.topic.id);
  }
  PLOVRIN_CHECK(storeOrder(call, target.collection, order));
  // The sort mode becomes manual as well, since under a rating sort the stored places would not
  // decide the order.
  PLOVRIN_CHECK(call.db.exec("UPDATE collections SET sort_mode = 'manual', updated_at = ? WHERE id = ?",
                             {call.now, target.collection.id}));
  return jsonReply(JSON{{"message", fmt::format("{} is now in the order given.", target.collection.name)}});
}

}  // namespace

// The routes only ask for a signed-in caller; whether that caller may change the collection is
// judged in collectionToChange().
void addCollectionTopicRoutes(Router& router) {
  router.add("POST", "/v1/collections/{collection}/topics", Access::signedIn, addToCollection);
  router.add("DELETE", "/v1/collections/{collection}/topics/{topic}", Access::signedIn, removeFromCollection);
  router.add("PUT", "/v1/collections/{collection}/topics/order", Access::signedIn, reorderCollection);
}

}  // namespace plovrin::sandbox
