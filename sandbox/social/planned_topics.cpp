/*
 * Puts a named topic on the caller's planned list in a chosen category. destinationCategory turns
 * a field of the request body into a category the caller can see, and planTopic then finds or
 * inserts the topic there and gives it a status.
 */
#include "sandbox/social/planned_topics.h"

#include <fmt/format.h>

#include "sandbox/library/tracking.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

Result<TopicRow> planTopic(const Call& call, const CategoryRow& category, const std::string& name,
                           const std::optional<std::string>& description) {
  // Looking for the name first keeps a repeated plan from adding a second topic. An existing topic
  // keeps its own name and description; the ones passed in serve a new row.
  PLOVRIN_TRY(auto topics, topicsIn(call, category));
  std::optional<TopicRow> topic;
  for (const auto& existing : topics) {
    if (folded(trimmed(existing.name)) == folded(trimmed(name))) {
      topic = existing;
      break;
    }
  }
  if (!topic) {
    PLOVRIN_TRY(auto pid, newPublicID(call.db, "topics", name));
    // A topic takes its category's visibility, as one added by hand does when none is given.
    PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO topics (pid, category_id, owner_id, name, description, "
                                        "visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                        {pid, category.id, call.me().id, name, description,
                                         category.visibility, call.now, call.now}));
    // Filled from the inserted values without reading the row back, so it must stay in step with
    // the INSERT.
    topic = TopicRow{id,       pid,     category.id, call.me().id, name, description, category.visibility,
                     call.now, call.now};
  }
  PLOVRIN_TRY(auto status, statusOf(call.db, call.me().id, topic->id));
  // A status the caller has already set is left as it is.
  if (status.empty()) PLOVRIN_CHECK(applyStatus(call, *topic, "planned"));
  return *topic;
}

Result<CategoryRow> destinationCategory(const Call& call, const std::string& field) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string pid = trimmed(fields.text(field).value_or(""));
  // Checked before the blank test, so a problem found while reading the field is reported instead
  // of "Name the category".
  PLOVRIN_CHECK(problems.status());
  if (pid.empty()) return fieldError(field, "Name the category to put it in.");
  auto category = visibleCategory(call, pid);
  // A Refusal becomes an error on the field; other errors, such as a failed query, pass through
  // unchanged.
  if (!category && errorAs<Refusal>(category.error())) {
    return fieldError(field, fmt::format("There is no category {} that you can see.", pid));
  }
  return category;
}

}  // namespace plovrin::sandbox
