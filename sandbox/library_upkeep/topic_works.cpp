// Linking a topic to a work of the catalogue and unlinking it. A link names the work as its
// source does; the catalogue's title, kind and year are what the link keeps, since a source's
// facts win over what a client typed.
#include "sandbox/library_upkeep/topic_works.h"

#include <fmt/format.h>

#include "sandbox/library_upkeep/topic_upkeep.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kLongestWorkText = 200;
constexpr size_t kLongestSourceURL = 2000;

// Gives the trimmed text, or nothing once a problem stands under the key. An empty result
// therefore means that readWorkLink will refuse the body at its end.
std::optional<std::string> requiredWorkText(Fields& fields, Problems& problems, const std::string& key) {
  std::string text = trimmed(fields.text(key).value_or(""));
  // A problem already noted for this key is enough; without this check the same field would also
  // be called missing.
  if (problems.has(key)) return std::nullopt;
  if (text.empty()) {
    problems.add(key, fmt::format("The {} is required.", labelOf(key)));
    return std::nullopt;
  }
  if (text.size() > kLongestWorkText) {
    problems.add(key, fmt::format("The {} may be at most {} characters.", labelOf(key), kLongestWorkText));
    return std::nullopt;
  }
  return text;
}

// The work is a borrowed pointer, not owned here. It may be null while the body is being read, but
// not in an input that readWorkLink hands back.
struct WorkLinkInput {
  const CatalogueWork* work = nullptr;
  std::optional<std::string> sourceURL;
};

// Collects the problems of all the fields before refusing, so a client can mend them in one go
// instead of meeting them one at a time.
Result<WorkLinkInput> readWorkLink(const JSON& body) {
  Problems problems;
  Fields fields(body, problems);
  auto provider = requiredWorkText(fields, problems, "provider");
  if (provider && !isOneOf(*provider, kWorkProviders)) {
    problems.add("provider", fmt::format("The provider must be {}.", listed(kWorkProviders)));
    // Dropping the value skips the catalogue lookup below, which would otherwise blame the
    // external id for a provider that does not exist.
    provider.reset();
  }
  auto externalID = requiredWorkText(fields, problems, "external_id");
  auto kind = requiredWorkText(fields, problems, "kind");
  if (kind && !isOneOf(*kind, kWorkKinds)) {
    problems.add("kind", fmt::format("The kind must be {}.", listed(kWorkKinds)));
    kind.reset();
  }
  // The text is checked and then dropped: a title must be given, but the link stores the
  // catalogue's.
  requiredWorkText(fields, problems, "title");
  // The year may be left out. When given it must lie in the range, so 999 and 3000 are refused,
  // but it is neither compared with the catalogue's year nor kept.
  if (fields.given("year")) {
    auto year = fields.integer("year");
    if (year && (*year < 1000 || *year > 2999)) problems.add("year", "The year must be from 1000 to 2999.");
  }
  WorkLinkInput input;
  // A blank address counts as none given, and the link is then stored without one.
  if (auto url = fields.text("source_url"); url && !trimmed(*url).empty()) {
    std::string address = trimmed(*url);
    if (address.size() > kLongestSourceURL ||
        (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)) {
      problems.add("source_url",
                   "The source url must be an http or https address of at most 2000 characters.");
    }
    input.sourceURL = address;
  }
  if (provider && externalID) {
    input.work = catalogueWork(*provider, *externalID);
    if (!input.work) {
      problems.add("external_id", fmt::format("{} has no title with the id {}.", *provider, *externalID));
    } else if (kind && input.work->kind != *kind) {
      problems.add("kind", fmt::format("{} is a {}, not a {}.", input.work->title, input.work->kind, *kind));
    }
  }
  // Past this point the work is set: a missing provider or id, and a failed lookup, have each left
  // a problem. linkWork relies on that when it dereferences the pointer.
  PLOVRIN_CHECK(problems.status());
  return input;
}

// The right to change the topic is settled before the body is read, so a caller without it is
// refused for that and not told about fields.
Result<Reply> linkWork(Call& call) {
  PLOVRIN_TRY(auto target, routeTopic(call));
  PLOVRIN_CHECK(mayChangeTopic(call, target.category, target.topic));
  PLOVRIN_TRY(auto input, readWorkLink(call.body));
  PLOVRIN_CHECK(linkTopicToWork(call, target.topic.id, *input.work, input.sourceURL));
  return changedTopicReply(call, target.category, target.topic.id,
                           fmt::format("Linked {} to {} ({}, {}).", target.topic.name, input.work->title,
                                       input.work->kind, input.work->year));
}

Result<Reply> unlinkWork(Call& call) {
  PLOVRIN_TRY(auto target, routeTopic(call));
  PLOVRIN_CHECK(mayChangeTopic(call, target.category, target.topic));
  PLOVRIN_CHECK(call.db.exec("DELETE FROM topic_works WHERE topic_id = ?", {target.topic.id}));
  // The count belongs to the latest statement, so it must be read before any other write.
  // Unlinking a topic that has no link is no error; only the message differs.
  std::string message = call.db.changes() > 0
                            ? fmt::format("{} is no longer linked to a title.", target.topic.name)
                            : fmt::format("{} was not linked to a title.", target.topic.name);
  return changedTopicReply(call, target.category, target.topic.id, message);
}

}  // namespace

Result<JSON> linkedWorkJSON(Database& db, int64_t topicID) {
  PLOVRIN_TRY(auto row, db.one("SELECT * FROM topic_works WHERE topic_id = ?", {topicID}));
  if (!row) return JSON(nullptr);
  auto year = row->optInteger("year");
  return JSON{{"id", fmt::format("{}:{}", row->text("provider"), row->text("external_id"))},
              {"kind", row->text("kind")},
              {"title", row->text("title")},
              {"year", year ? JSON(*year) : JSON(nullptr)}};
}

Status linkTopicToWork(const Call& call, int64_t topicID, const CatalogueWork& work,
                       const std::optional<std::string>& sourceURL) {
  // A topic has at most one link, so linking again overwrites the row. Every column but the key is
  // replaced, including the source address: leaving it out the second time clears the old one. A
  // catalogue year of 0 or less is stored as NULL.
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO topic_works (topic_id, provider, external_id, kind, title, year, source_url, linked_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (topic_id) DO UPDATE SET provider = excluded.provider, "
      "external_id = excluded.external_id, kind = excluded.kind, title = excluded.title, year = "
      "excluded.year, "
      "source_url = excluded.source_url, linked_at = excluded.linked_at",
      {topicID, work.provider, work.externalID, work.kind, work.title,
       work.year > 0 ? std::optional<int64_t>(work.year) : std::nullopt, sourceURL, call.now}));
  // Any cover counts here, also one that an earlier link supplied, so linking to another work
  // leaves the picture as it is.
  PLOVRIN_TRY(auto cover, call.db.one("SELECT 1 FROM covers WHERE topic_id = ?", {topicID}));
  if (cover) return ok();
  PLOVRIN_TRY(auto png, workCoverPng(work));
  return call.db.exec(
      "INSERT INTO covers (topic_id, name, content_type, bytes, version) VALUES (?, ?, 'image/png', ?, ?)",
      {topicID, fmt::format("{}-{}.png", work.provider, work.externalID), Blob{std::move(png)}, call.now});
}

// The insert is ignored when the target already has a row, and adds nothing when the source has
// none; both count as success. Covers are not touched.
Status copyWorkLink(Database& db, int64_t from, int64_t to) {
  return db.exec(
      "INSERT OR IGNORE INTO topic_works (topic_id, provider, external_id, kind, title, year, source_url, "
      "linked_at) SELECT ?, provider, external_id, kind, title, year, source_url, linked_at FROM topic_works "
      "WHERE topic_id = ?",
      {to, from});
}

// The router only asks for a signed-in caller; the finer right is checked by the handlers through
// mayChangeTopic.
void addTopicWorkRoutes(Router& router) {
  router.add("POST", "/v1/categories/{category}/topics/{topic}/work", Access::signedIn, linkWork);
  router.add("DELETE", "/v1/categories/{category}/topics/{topic}/work", Access::signedIn, unlinkWork);
}

}  // namespace plovrin::sandbox
