// Searching: everything the user can reach (topics, categories, collections, spaces and people)
// in one request, and titles at outside sources with their covers, which is what linking a topic
// to a work and giving it a cover take. Errors are those of the Client, passed up unchanged.
#pragma once

#include <string>
#include <vector>

#include "api/client.h"
#include "api/search_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// The hits of the query, in the service's order ([] when nothing matches). An empty type
// searches every kind; any other is sent as given, for the service to judge.
Result<std::vector<SearchResult>> Search(Client& client, const Context& ctx, const std::string& query,
                                         const std::string& type);
// Titles matching the query at the outside sources, of one kind when kind is not empty ([] when
// none).
Result<std::vector<CoverSuggestion>> SearchCovers(Client& client, const Context& ctx,
                                                  const std::string& query, const std::string& kind);

}  // namespace plovrin::api
