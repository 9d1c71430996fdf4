// Merging a duplicate into a topic of the same category: everyone's ratings and notes, the
// tracking, the places in collections, recommendations and the link to a work move onto the
// kept topic, which keeps its own name, description and cover unless the request takes them
// from the duplicate. The duplicate goes to the trash, where a restore brings it back empty.
#include <fmt/format.h>

#include "sandbox/library_upkeep/topic_upkeep.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A topic of any category the caller can see, named without its category.
Result<UpkeepTopic> topicAnywhere(const Call& call, const std::string& pid) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT c.pid AS category_pid FROM topics t JOIN categories c ON c.id = "
                                    "t.category_id WHERE t.pid = ? AND t.deleted_at IS NULL",
                                    {pid}));
  if (!row) return notFound(fmt::format("There is no topic {} that you can see.", pid));
  auto category = visibleCategory(call, row->text("category_pid"));
  if (!category) return notFound(fmt::format("There is no topic {} that you can see.", pid));
  PLOVRIN_TRY(auto topic, visibleTopic(call, *category, pid));
  return UpkeepTopic{*category, topic};
}

struct MergeParts {
  bool name = false;
  bool description = false;
  bool cover = false;
};

Result<MergeParts> readMergeParts(const JSON& body) {
  Problems problems;
  Fields fields(body, problems);
  MergeParts parts;
  auto read = [&](const std::string& key, bool& fromDuplicate) {
    if (!fields.given(key)) return;
    std::string from = fields.text(key).value_or("");
    if (from == "duplicate" || from == "topic") {
      fromDuplicate = from == "duplicate";
    } else if (!problems.has(key)) {
      problems.add(key, fmt::format("The {} comes from the duplicate or the topic.", key));
    }
  };
  read("name", parts.name);
  read("description", parts.description);
  read("cover", parts.cover);
  PLOVRIN_CHECK(problems.status());
  return parts;
}

// Rows that a topic may hold once per user or collection move only where the kept topic has
// none; the duplicate's others go.
Status moveOnce(Database& db, const char* table, int64_t from, int64_t to) {
  PLOVRIN_CHECK(
      db.exec(fmt::format("UPDATE OR IGNORE {} SET topic_id = ? WHERE topic_id = ?", table), {to, from}));
  return db.exec(fmt::format("DELETE FROM {} WHERE topic_id = ?", table), {from});
}

Status moveEverything(const Call& call, const TopicRow& kept, const TopicRow& duplicate,
                      const MergeParts& parts) {
  Database& db = call.db;
  for (const char* table : {"ratings", "notes", "recommendations"}) {
    PLOVRIN_CHECK(db.exec(fmt::format("UPDATE {} SET topic_id = ? WHERE topic_id = ?", table),
                          {kept.id, duplicate.id}));
  }
  PLOVRIN_CHECK(db.exec("UPDATE recommendations SET created_topic_id = ? WHERE created_topic_id = ?",
                        {kept.id, duplicate.id}));
  for (const char* table : {"tracking", "collection_topics", "collection_exclusions", "topic_works"}) {
    PLOVRIN_CHECK(moveOnce(db, table, duplicate.id, kept.id));
  }
  if (parts.cover) {
    PLOVRIN_CHECK(db.exec("DELETE FROM covers WHERE topic_id = ?", {kept.id}));
    PLOVRIN_CHECK(db.exec("UPDATE covers SET topic_id = ?, version = ? WHERE topic_id = ?",
                          {kept.id, call.now, duplicate.id}));
  }
  TopicRow merged = kept;
  if (parts.name) merged.name = duplicate.name;
  if (parts.description) merged.description = duplicate.description;
  return db.exec("UPDATE topics SET name = ?, description = ?, updated_at = ? WHERE id = ?",
                 {merged.name, merged.description, call.now, kept.id});
}

Result<Reply> mergeTopic(Call& call) {
  PLOVRIN_TRY(auto kept, topicAnywhere(call, call.param("topic")));
  Problems problems;
  Fields fields(call.body, problems);
  std::string duplicatePid = trimmed(fields.text("duplicate_id").value_or(""));
  if (duplicatePid.empty() && !problems.has("duplicate_id"))
    problems.add("duplicate_id", "Name the duplicate.");
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto parts, readMergeParts(call.body));
  auto duplicate = visibleTopic(call, kept.category, duplicatePid);
  if (!duplicate) {
    return fieldError("duplicate_id",
                      fmt::format("There is no topic {} in {}.", duplicatePid, kept.category.name));
  }
  if (duplicate->id == kept.topic.id)
    return fieldError("duplicate_id", "A topic cannot be merged into itself.");
  PLOVRIN_CHECK(mayChangeTopic(call, kept.category, kept.topic));
  PLOVRIN_CHECK(mayChangeTopic(call, kept.category, *duplicate));
  PLOVRIN_CHECK(moveEverything(call, kept.topic, *duplicate, parts));
  PLOVRIN_TRY(auto trashID, moveToTrash(call, TrashKind::topic, duplicate->id, duplicate->name));
  PLOVRIN_TRY(auto merged, visibleTopic(call, kept.category, kept.topic.pid));
  PLOVRIN_TRY(auto data, topicJSON(call, kept.category, merged));
  Reply reply = trashedReply(
      fmt::format("Merged {} into {}; the duplicate is in the trash.", duplicate->name, merged.name),
      trashID);
  reply.body["trashItemId"] = trashID;
  reply.body["data"] = std::move(data);
  return reply;
}

}  // namespace

void addTopicMergeRoutes(Router& router) {
  router.add("POST", "/v1/topics/{topic}/merge", Access::signedIn, mergeTopic);
}

}  // namespace plovrin::sandbox
