// The Resolver's lookups, each made of frame/resolve.h's pieces over the run's Client.
#include "frame/resolver.h"

#include <utility>

#include "api/collections.h"
#include "api/library.h"
#include "api/searchers.h"

namespace plovrin {

// Each lookup pairs what was typed with a searcher over the right list of the service and leaves
// the matching to lookup or orInSpaces. Control runs inwards: openTopic calls resolveTopic, which
// checks the sign-in and calls topicRef, which finds the category and then the topic inside it. A
// failure at one step ends the call, so later requests are not made. The Client's pointer is held
// by reference and read at each call, so it must be set before any lookup, even of an id that
// costs no request.
Resolver::Resolver(const std::shared_ptr<api::Client>& client, std::function<Status()> signedIn)
    : client_(client), signedIn_(std::move(signedIn)) {}

Result<std::string> Resolver::categoryID(const Context& ctx, const std::string& given,
                                         const std::string& space) {
  api::Client& client = this->client();
  if (!space.empty()) {
    // The space may be given by name too; its id is needed to build the searcher, and failing to
    // find it ends the lookup here.
    PLOVRIN_TRY(auto inSpace, spaceID(ctx, space));
    return lookup(ctx, "category", given, searcherOf(api::SpaceCategorySearcher(client, inSpace)));
  }
  // The last argument builds a searcher for one space from its id, as the spaces are known only
  // once they have been listed.
  return orInSpaces(ctx, "category", given, searcherOf(api::CategorySearcher(client)),
                    searcherOf(api::SpaceSearcher(client)), [&client](const std::string& id) {
                      return searcherOf(api::SpaceCategorySearcher(client, id));
                    });
}

Result<std::string> Resolver::topicID(const Context& ctx, const std::string& categoryID,
                                      const std::string& given) {
  // The category must already be an id, as it goes to the searcher unresolved.
  return lookup(ctx, "topic", given, searcherOf(api::TopicSearcher(client(), categoryID)));
}

Result<std::string> Resolver::collectionID(const Context& ctx, const std::string& given,
                                           const std::string& space) {
  api::Client& client = this->client();
  if (!space.empty()) {
    PLOVRIN_TRY(auto inSpace, spaceID(ctx, space));
    return lookup(ctx, "collection", given, searcherOf(api::SpaceCollectionSearcher(client, inSpace)));
  }
  return orInSpaces(ctx, "collection", given, searcherOf(api::CollectionSearcher(client)),
                    searcherOf(api::SpaceSearcher(client)), [&client](const std::string& id) {
                      return searcherOf(api::SpaceCollectionSearcher(client, id));
                    });
}

Result<std::string> Resolver::spaceID(const Context& ctx, const std::string& given) {
  return lookup(ctx, "space", given, searcherOf(api::SpaceSearcher(client())));
}

Result<topicIDs> Resolver::topicRef(const Context& ctx, const std::string& category,
                                    const std::string& topic) {
  // No space is passed, so the category may be one's own or belong to any of one's spaces.
  PLOVRIN_TRY(auto foundCategory, categoryID(ctx, category));
  PLOVRIN_TRY(auto foundTopic, topicID(ctx, foundCategory, topic));
  return topicIDs{std::move(foundCategory), std::move(foundTopic)};
}

Result<topicIDs> Resolver::resolveTopic(const cli::Command& command, const std::string& category,
                                        const std::string& topic) {
  // Checked before resolving, since resolving may itself send requests.
  PLOVRIN_CHECK(signedIn_());
  return topicRef(command.context(), category, topic);
}

Result<openedTopic> Resolver::openTopic(const cli::Command& command, const std::string& category,
                                        const std::string& topic) {
  PLOVRIN_TRY(auto ids, resolveTopic(command, category, topic));
  PLOVRIN_TRY(auto detail, api::GetTopic(client(), command.context(), ids.categoryID, ids.topicID));
  // The ids are moved out only now, because the read above still needed them.
  return openedTopic{std::move(detail), std::move(ids.categoryID), std::move(ids.topicID)};
}

Result<api::CollectionDetail> Resolver::openCollection(const cli::Command& command,
                                                       const std::string& collection) {
  PLOVRIN_CHECK(signedIn_());
  PLOVRIN_TRY(auto id, collectionID(command.context(), collection));
  return api::CollectionTopics(client(), command.context(), id);
}

Result<std::string> Resolver::resolveSpace(const cli::Command& command, const std::string& space) {
  PLOVRIN_CHECK(signedIn_());
  return spaceID(command.context(), space);
}

}  // namespace plovrin
