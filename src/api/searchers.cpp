/*
 * Turns list functions of different kinds into callables of one shape, taking just a context and a
 * query. Making a searcher runs no list operation; each call runs one and hands back its result
 * unchanged. The client is held by reference in each closure, while a space or category ID is held
 * by value.
 */
#include "api/searchers.h"

#include <utility>

#include "api/collections.h"
#include "api/library.h"
#include "api/spaces.h"

namespace plovrin::api {

Searcher<Category> CategorySearcher(Client& client) {
  return [&client](const Context& ctx, const ListQuery& query) { return Categories(client, ctx, query); };
}

Searcher<Category> SpaceCategorySearcher(Client& client, std::string spaceID) {
  // The ID is moved into the closure, so the searcher stays valid after the caller's string is
  // gone.
  return [&client, spaceID = std::move(spaceID)](const Context& ctx, const ListQuery& query) {
    return SpaceCategories(client, ctx, spaceID, query);
  };
}

Searcher<Topic> TopicSearcher(Client& client, std::string categoryID) {
  return [&client, categoryID = std::move(categoryID)](const Context& ctx, const ListQuery& query) {
    return Topics(client, ctx, categoryID, query);
  };
}

Searcher<Collection> CollectionSearcher(Client& client) {
  return [&client](const Context& ctx, const ListQuery& query) { return Collections(client, ctx, query); };
}

Searcher<Collection> SpaceCollectionSearcher(Client& client, std::string spaceID) {
  return [&client, spaceID = std::move(spaceID)](const Context& ctx, const ListQuery& query) {
    return SpaceCollections(client, ctx, spaceID, query);
  };
}

Searcher<Space> SpaceSearcher(Client& client) {
  return [&client](const Context& ctx, const ListQuery& query) { return Spaces(client, ctx, query); };
}

}  // namespace plovrin::api
