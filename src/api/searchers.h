// The list operations that name resolution searches through, each bound to one Client (and to
// a space or a category where the list is one of theirs): one page for a query.
//
//   Searcher<Category> own = CategorySearcher(client);
//   auto page = own(ctx, ListQuery{.Search = "films"});
//
// The Client must outlive the searchers made from it.
#pragma once

#include <functional>
#include <string>

#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/lists.h"
#include "api/spaces_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

class Client;

template <class T>
using Searcher = std::function<Result<List<T>>(const Context&, const ListQuery&)>;

Searcher<Category> CategorySearcher(Client& client);
Searcher<Category> SpaceCategorySearcher(Client& client, std::string spaceID);
Searcher<Topic> TopicSearcher(Client& client, std::string categoryID);
Searcher<Collection> CollectionSearcher(Client& client);
Searcher<Collection> SpaceCollectionSearcher(Client& client, std::string spaceID);
Searcher<Space> SpaceSearcher(Client& client);

}  // namespace plovrin::api
