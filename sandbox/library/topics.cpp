// Topics: the list of a category with the caller's latest scores (paged by topic_page), one topic, adding one
// (as JSON, or as a multipart form with a cover, rated and tracked at once if asked), changing, moving and
// deleting one, and serving covers.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/library/access.h"
#include "sandbox/library/ratings.h"
#include "sandbox/library/topic_page.h"
#include "sandbox/library/tracking.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/image_upload.h"
#include "sandbox/server/paging.h"
#include "sandbox/spaces/space_departure.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Both callers pass what call.upload gave them without testing it, so cover may be null here; they
// test it themselves before saveCover.
void checkCover(const Upload* cover, Problems& problems) {
  checkImageUpload(cover, "cover", "cover", problems);
}

// Keeps one cover per topic: a second upload replaces the row found by topic_id. The first is
// stored as version 1, and each replacement adds one to the stored version, so a third upload
// gives 3. The content type is worked out from the bytes themselves, not taken from what the
// upload says of itself.
Status saveCover(const Call& call, int64_t topicID, const Upload& cover) {
  return call.db.exec(
      "INSERT INTO covers (topic_id, name, content_type, bytes, version) VALUES (?, ?, ?, ?, 1) "
      "ON CONFLICT (topic_id) DO UPDATE SET name = excluded.name, content_type = excluded.content_type, "
      "bytes = excluded.bytes, version = version + 1",
      {topicID, cover.filename, imageType(cover.bytes), Blob{cover.bytes}});
}

struct TopicTarget {
  CategoryRow category;
  TopicRow topic;
};

// Resolves the path's category first and then the topic within it, so a handler that starts here
// gets both rows or passes on the refusal of whichever lookup failed.
Result<TopicTarget> topicTarget(const Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, call.param("topic")));
  return TopicTarget{std::move(category), std::move(topic)};
}

// Changing a topic is for the one who added it and for those who may manage its category.
Status mayChange(const Call& call, const TopicTarget& target) {
  // The topic's owner passes without a look at the category; for anyone else the answer is
  // whatever mayManage decides.
  if (target.topic.ownerID == call.me().id) return ok();
  return mayManage(call, target.category);
}

// Builds the reply after a write by reading the topic again, so that it shows what is now stored,
// with any status, rating or cover just saved. The category must be the one the topic is in now:
// after a move, that is the destination. A null message leaves "message" out of the body.
Result<Reply> topicChanged(const Call& call, const CategoryRow& category, int64_t topicID, JSON message,
                           int status) {
  auto row = call.db.one("SELECT pid FROM topics WHERE id = ?", {topicID});
  // Two failures are told apart here: a query that failed passes on its own error, while one that
  // ran but found no row gets the "is gone" error.
  if (!row || !*row) return row ? errorf("topic {} is gone", topicID) : row.error();
  PLOVRIN_TRY(auto topic, visibleTopic(call, category, (*row)->text("pid")));
  PLOVRIN_TRY(auto data, topicJSON(call, category, topic));
  JSON body = JSON::object();
  if (!message.is_null()) body["message"] = std::move(message);
  body["data"] = std::move(data);
  return jsonReply(std::move(body), status);
}

Result<Reply> listTopics(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto page, pageRequest(call));
  PLOVRIN_TRY(auto order, listOrder(call, kTopicSorts));
  std::string search = searchOf(call);
  PLOVRIN_TRY(auto listing, topicListing(call, category, order, search, page));
  JSON items = JSON::array();
  for (const auto& topic : listing.topics) {
    items.push_back(topicListItemJSON(category, topic.pid, topic.name, topic.score, topic.status));
  }
  // The total comes from the listing and not from the items, so a page past the end has no items
  // but still tells how long the whole list is.
  return jsonReply(JSON{{"data", std::move(items)}, {"pagination", pagination(page, listing.total)}});
}

Result<Reply> showTopic(Call& call) {
  PLOVRIN_TRY(auto target, topicTarget(call));
  PLOVRIN_TRY(auto reply, topicReply(call, target.category, target.topic));
  return jsonReply(std::move(reply));
}

// Returns nullopt only with a problem noted under "name", which is what lets addTopic dereference
// the name once problems.status() has passed. A missing name and one of spaces alone are treated
// alike, and a problem already noted for the field is not joined by a second.
std::optional<std::string> readName(Fields& fields, Problems& problems) {
  std::string name = trimmed(fields.text("name").value_or(""));
  if (name.empty()) {
    if (!problems.has("name")) problems.add("name", "The name is required.");
    return std::nullopt;
  }
  if (name.size() > 200) {
    problems.add("name", "The name may be at most 200 characters.");
    return std::nullopt;
  }
  return name;
}

// A blank description becomes nullopt, stored as NULL. Any other text is returned as it was sent,
// outer spaces included, since trimming serves only for the test.
std::optional<std::string> readDescription(Fields& fields) {
  auto text = fields.text("description");
  if (text && trimmed(*text).empty()) return std::nullopt;
  return text;
}

// An empty visibility means "as its category".
std::string readVisibility(Fields& fields, Problems& problems, const CategoryRow& category) {
  // A word that is not allowed is noted as a problem but still returned, so callers must check
  // problems.status() before they store the result.
  std::string visibility = fields.text("visibility").value_or("");
  if (visibility.empty()) return category.visibility;
  const Words& allowed = visibilitiesFor(category);
  if (!isOneOf(visibility, allowed)) {
    problems.add("visibility", fmt::format("The visibility must be {}.", listed(allowed)));
  }
  return visibility;
}

// Reads and checks every field before the first write, so one reply can name all the problems
// together. The topic row is then inserted first, because the status, rating and cover are all
// saved against its id.
Result<Reply> addTopic(Call& call) {
  PLOVRIN_TRY(auto category, visibleCategory(call, call.param("category")));
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  Problems problems;
  Fields fields(call.body, problems);
  auto name = readName(fields, problems);
  auto description = readDescription(fields);
  std::string visibility = readVisibility(fields, problems, category);
  std::string status = fields.text("status").value_or("");
  if (!status.empty() && !isOneOf(status, kStatuses)) {
    problems.add("status", fmt::format("The status must be {}.", listed(kStatuses)));
  }
  std::optional<RatingValues> rating;
  // Without rate_now, rating values in the body are not read at all, so mistakes in them refuse
  // nothing.
  if (fields.flag("rate_now").value_or(false)) rating = readRating(call.body, category, dimensions, problems);
  const Upload* cover = call.upload("cover");
  checkCover(cover, problems);
  PLOVRIN_CHECK(problems.status());

  PLOVRIN_TRY(auto pid, newPublicID(call.db, "topics", *name));
  PLOVRIN_TRY(
      auto id,
      call.db.insert(
          "INSERT INTO topics (pid, category_id, owner_id, name, description, visibility, created_at, "
          "updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {pid, category.id, call.me().id, *name, description, visibility, call.now, call.now}));
  // Filled by position from the same values as the insert, so that applyStatus and addRating can
  // work on the topic without reading it back.
  TopicRow topic{id, pid, category.id, call.me().id, *name, description, visibility, call.now, call.now};
  if (!status.empty()) PLOVRIN_CHECK(applyStatus(call, topic, status));
  if (rating) {
    PLOVRIN_CHECK(addRating(call, topic, *rating));
  }
  if (cover) PLOVRIN_CHECK(saveCover(call, id, *cover));
  return topicChanged(call, category, id, rating ? "Topic added and rated." : "Topic added.", 201);
}

Result<Reply> editTopic(Call& call) {
  PLOVRIN_TRY(auto target, topicTarget(call));
  PLOVRIN_CHECK(mayChange(call, target));
  // Edits are made on a copy of the stored row. The UPDATE below writes every editable column, and
  // a field the body leaves out keeps its old value through this copy: a body with only a
  // description writes the old name and visibility back.
  TopicRow topic = target.topic;
  Problems problems;
  Fields fields(call.body, problems);
  if (fields.has("name")) {
    if (auto name = readName(fields, problems)) topic.name = *name;
  }
  // A description sent blank clears the stored one; leaving the field out keeps it.
  if (fields.has("description")) topic.description = readDescription(fields);
  if (fields.has("visibility")) topic.visibility = readVisibility(fields, problems, target.category);
  const Upload* cover = call.upload("cover");
  checkCover(cover, problems);
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_CHECK(
      call.db.exec("UPDATE topics SET name = ?, description = ?, visibility = ?, updated_at = ? "
                   "WHERE id = ?",
                   {topic.name, topic.description, topic.visibility, call.now, topic.id}));
  if (cover) PLOVRIN_CHECK(saveCover(call, topic.id, *cover));
  return topicChanged(call, target.category, topic.id, "Topic saved.", 200);
}

// Every check comes before the first write, so a refused move leaves the topic as it was.
Result<Reply> moveTopic(Call& call) {
  PLOVRIN_TRY(auto target, topicTarget(call));
  PLOVRIN_CHECK(mayChange(call, target));
  Problems problems;
  Fields fields(call.body, problems);
  std::string to = fields.text("category_id").value_or("");
  if (to.empty()) {
    if (!problems.has("category_id")) problems.add("category_id", "Name the category to move the topic to.");
    return problems.error();
  }
  auto destination = visibleCategory(call, to);
  if (!destination) {
    // A refusal to show the destination is turned into a problem with the field, since the id came
    // from the body and not the path. Other errors are passed on unchanged.
    if (errorAs<Refusal>(destination.error())) {
      return fieldError("category_id", fmt::format("There is no category {} that you can see.", to));
    }
    return destination.error();
  }
  if (destination->id == target.category.id) {
    // Nothing to do; the reply carries no message, so the program says so in its own words.
    return topicChanged(call, target.category, target.topic.id, nullptr, 200);
  }
  // Both ends must match exactly, because scores move as they are: an 8 from a scale of 1 to 10
  // would have no place on one of 1 to 5.
  if (destination->scale.min != target.category.scale.min ||
      destination->scale.max != target.category.scale.max) {
    return fieldError("category_id",
                      fmt::format("{} rates from {} to {} and {} from {} to {}; a topic moves only between "
                                  "categories with the same scale.",
                                  target.category.name, target.category.scale.min, target.category.scale.max,
                                  destination->name, destination->scale.min, destination->scale.max));
  }
  PLOVRIN_TRY(auto othersData, movesOthersDataOutOfSpace(call, target.category, *destination, target.topic));
  if (othersData) {
    return refuse(409,
                  fmt::format("{} holds other members' ratings, notes or tracking; it stays in {}. Copy it "
                              "instead.",
                              target.topic.name, target.category.name));
  }
  PLOVRIN_CHECK(call.db.exec("UPDATE topics SET category_id = ?, updated_at = ? WHERE id = ?",
                             {destination->id, call.now, target.topic.id}));
  // A topic takes the visibilities of its new home; one that has no meaning there follows it.
  if (!isOneOf(target.topic.visibility, visibilitiesFor(*destination))) {
    // target.topic still holds the visibility read before the move. If the destination allows it,
    // the topic keeps it; otherwise it takes the destination's own.
    PLOVRIN_CHECK(call.db.exec("UPDATE topics SET visibility = ? WHERE id = ?",
                               {destination->visibility, target.topic.id}));
  }
  return topicChanged(call, *destination, target.topic.id,
                      fmt::format("Moved {} to {}.", target.topic.name, destination->name), 200);
}

Result<Reply> deleteTopic(Call& call) {
  PLOVRIN_TRY(auto target, topicTarget(call));
  PLOVRIN_CHECK(mayChange(call, target));
  PLOVRIN_TRY(auto trashID, moveToTrash(call, TrashKind::topic, target.topic.id, target.topic.name));
  return trashedReply(fmt::format("{} and its ratings are in the trash.", target.topic.name), trashID);
}

// Covers are served to anyone with their address, as images on a web page would be.
Result<Reply> showCover(Call& call) {
  // The address carries the public id while covers are kept by the internal one, hence the join.
  // It also hides the cover of a topic that is in the trash.
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT c.content_type, c.bytes FROM covers c JOIN topics t ON t.id = c.topic_id "
                          "WHERE t.pid = ? AND t.deleted_at IS NULL",
                          {call.param("topic")}));
  if (!row) return notFound("There is no such cover.");
  Reply reply;
  reply.raw = row->text("bytes");
  reply.contentType = row->text("content_type");
  return reply;
}

}  // namespace

// The names in braces are the ones handlers ask call.param for, so renaming one here means
// changing topicTarget, addTopic, listTopics or showCover as well.
void addTopicRoutes(Router& router) {
  router.add("GET", "/v1/categories/{category}/topics", Access::signedIn, listTopics);
  router.add("POST", "/v1/categories/{category}/topics", Access::signedIn, addTopic);
  router.add("GET", "/v1/categories/{category}/topics/{topic}", Access::signedIn, showTopic);
  router.add("PUT", "/v1/categories/{category}/topics/{topic}", Access::signedIn, editTopic);
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}", Access::signedIn, deleteTopic);
  router.add("PUT", "/v1/categories/{category}/topics/{topic}/move", Access::signedIn, moveTopic);
  router.add("GET", "/covers/{topic}", Access::anyone, showCover);
}

}  // namespace plovrin::sandbox
