// The trash: what deleting topics, categories, collections and ratings moved there, restoring it
// (one item, or several in one request), and deleting it for good (one item, or everything).
// Ids are escaped as one path segment each. Errors are those of the Client, passed up unchanged.
#pragma once

#include <string>
#include <vector>

#include "api/client.h"
#include "api/lists.h"
#include "api/upkeep_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// What emptying the trash did: the change's outcome and how many items went for good.
struct EmptiedTrash {
  api::Outcome Outcome;
  int Purged = 0;
};

// One page of the trash; page 0 is the service's first page. An empty type lists every kind;
// any other is sent as given, for the service to judge.
Result<List<TrashItem>> Trash(Client& client, const Context& ctx, const std::string& type, int page);
// Restores one item. The outcome carries the service's message only: a restore makes nothing
// that could go back to the trash.
Result<Outcome> Restore(Client& client, const Context& ctx, const std::string& trashItemID);
// Restores several items in one request, all or none as the service decides.
Result<Outcome> RestoreMany(Client& client, const Context& ctx, const std::vector<std::string>& trashItemIDs);
Result<Outcome> PurgeTrashItem(Client& client, const Context& ctx, const std::string& trashItemID);
Result<EmptiedTrash> EmptyTrash(Client& client, const Context& ctx);

}  // namespace plovrin::api
