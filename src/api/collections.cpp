#include "api/collections.h"

#include <utility>

#include "api/list_decode.h"
#include "api/record_reply.h"

namespace plovrin::api {

namespace {

std::string collectionPath(const std::string& collectionID) { return pathOf({"collections", collectionID}); }

// The first of the members that is present and not null, or nullptr.
const Json* firstMember(const Json& object, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto found = object.find(name);
    if (found != object.end() && !found->is_null()) return &*found;
  }
  return nullptr;
}

}  // namespace

Result<List<Collection>> Collections(Client& client, const Context& ctx, const ListQuery& query) {
  return list<Collection>(client, ctx, "collections", query.values(), {"collections", "data"});
}

Result<List<Collection>> SpaceCollections(Client& client, const Context& ctx, const std::string& spaceID,
                                          const ListQuery& query) {
  return list<Collection>(client, ctx, pathOf({"spaces", spaceID, "collections"}), query.values(),
                          {"collections", "data"});
}

Result<CollectionDetail> CollectionTopics(Client& client, const Context& ctx,
                                          const std::string& collectionID) {
  PLOVRIN_TRY(auto response, client.Do(ctx, "GET", collectionPath(collectionID)));
  CollectionDetail detail;
  // The service sends the topics either inside the collection or beside it; the ones beside it
  // win. The body is read once for both.
  PLOVRIN_CHECK(response.Decode([&detail](const Json& body) -> Status {
    if (!body.is_object()) return errorf("expected a JSON object, got {}", body.type_name());
    if (const Json* collection = firstMember(body, {"collection", "data"})) {
      PLOVRIN_CHECK(plovrin::fromJson(*collection, detail));
    }
    if (const Json* topics = firstMember(body, {"topics"})) {
      if (auto status = plovrin::fromJson(*topics, detail.Topics); !status)
        return wrap("topics: ", status.error());
    }
    return ok();
  }));
  return detail;
}

Result<Form> CollectionForm(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::string& spaceID) {
  if (!collectionID.empty()) return client.form(ctx, pathOf({"collections", collectionID, "edit"}));
  Query query;
  if (!spaceID.empty()) query["space"] = {spaceID};
  return client.form(ctx, "collections/create", query);
}

Result<Changed<CollectionDetail>> SaveCollection(Client& client, const Context& ctx,
                                                 const std::string& collectionID, const std::string& spaceID,
                                                 const Form& form) {
  std::string method = "POST";
  std::string path = "collections";
  if (!collectionID.empty()) {
    method = "PUT";
    path = collectionPath(collectionID);
  } else if (!spaceID.empty()) {
    path = pathOf({"spaces", spaceID, "collections"});
  }
  return changeInto<CollectionDetail>(client, ctx, method, path, plovrin::toJson(form),
                                      {"data", "collection"});
}

Result<Outcome> DeleteCollection(Client& client, const Context& ctx, const std::string& collectionID) {
  return client.change(ctx, "DELETE", collectionPath(collectionID));
}

Result<std::string> AddToCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                    const std::string& topicID) {
  PLOVRIN_TRY(auto outcome, client.change(ctx, "POST", pathOf({"collections", collectionID, "topics"}),
                                          Json{{"topic_id", topicID}}));
  return std::move(outcome.Message);
}

Result<Outcome> RemoveFromCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                     const std::string& topicID) {
  return client.change(ctx, "DELETE", pathOf({"collections", collectionID, "topics", topicID}));
}

Result<Outcome> ReorderCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                  const std::vector<std::string>& topicIDs) {
  return client.change(ctx, "PUT", collectionPath(collectionID) + "/topics/order",
                       Json{{"topic_ids", topicIDs}});
}

Result<Outcome> SetTiers(Client& client, const Context& ctx, const std::string& collectionID,
                         const std::vector<Tier>& tiers) {
  return client.change(ctx, "PUT", pathOf({"collections", collectionID, "tiers"}),
                       Json{{"tiers", plovrin::toJson(tiers)}});
}

Result<Outcome> AssignTiers(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::vector<TierAssignment>& assignments) {
  return client.change(ctx, "PUT", collectionPath(collectionID) + "/tiers/assignments",
                       Json{{"assignments", plovrin::toJson(assignments)}});
}

Result<Outcome> SeedTiers(Client& client, const Context& ctx, const std::string& collectionID) {
  return client.change(ctx, "POST", collectionPath(collectionID) + "/tiers/seed");
}

}  // namespace plovrin::api
