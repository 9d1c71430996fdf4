// The collection endpoints: the user's and a space's collection lists, one collection with its
// topics and tiers, the form through which a collection is created or edited, and the changes to
// its contents, order and tiers. Ids are escaped as one path segment each; errors are those of
// the Client, passed up unchanged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/collections_records.h"
#include "api/lists.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// GET collections: one page of the user's own collections.
Result<List<Collection>> Collections(Client& client, const Context& ctx, const ListQuery& query);
// GET spaces/{space}/collections.
Result<List<Collection>> SpaceCollections(Client& client, const Context& ctx, const std::string& spaceID,
                                          const ListQuery& query);
// GET collections/{id}: the collection with its topics, whether the reply carries them beside
// the collection or inside it.
Result<CollectionDetail> CollectionTopics(Client& client, const Context& ctx,
                                          const std::string& collectionID);
// GET collections/{id}, read as it arrives: the collection, without its topics, handed to `head`
// once, then each of its topics to `each` as it is decoded, none of them kept. The collection and
// its topics are those CollectionTopics reads. Topics sent beside the collection and after it, as the
// service sends them, go on as they arrive; in any other order they are gathered first. Errors of
// `head` and `each` are returned as they are; a reply that breaks off or does not fit fails, after
// the topics before the fault were handed on.
Status EachCollectionTopic(Client& client, const Context& ctx, const std::string& collectionID,
                           const std::function<Status(const CollectionDetail&)>& head,
                           const EachItem<Topic>& each);
// The edit form with an id, else the create form (in the space when a space id is given).
Result<Form> CollectionForm(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::string& spaceID);
// Sends the whole form back: PUT of the collection with an id (the space id is then not used),
// else POST of a new one, in the space when a space id is given.
Result<Changed<CollectionDetail>> SaveCollection(Client& client, const Context& ctx,
                                                 const std::string& collectionID, const std::string& spaceID,
                                                 const Form& form);
Result<Outcome> DeleteCollection(Client& client, const Context& ctx, const std::string& collectionID);
// Puts a topic in the collection; gives the service's message.
Result<std::string> AddToCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                    const std::string& topicID);
Result<Outcome> RemoveFromCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                     const std::string& topicID);
// Sets the order of the collection's topics.
Result<Outcome> ReorderCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                  const std::vector<std::string>& topicIDs);
// Replaces the tiers, top tier first.
Result<Outcome> SetTiers(Client& client, const Context& ctx, const std::string& collectionID,
                         const std::vector<Tier>& tiers);
Result<Outcome> AssignTiers(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::vector<TierAssignment>& assignments);
// Asks the service to set up the default tiers.
Result<Outcome> SeedTiers(Client& client, const Context& ctx, const std::string& collectionID);

}  // namespace plovrin::api
