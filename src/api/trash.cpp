#include "api/trash.h"

#include <utility>

#include "api/list_decode.h"
#include "api/record_reply.h"

namespace plovrin::api {

// The shape of a reply read here and nowhere else. It is not in an unnamed namespace because
// only its decoder is used, and an unused encoder there is a warning of its own.
namespace trash_replies {

struct Emptied {
  int Purged = 0;
};
PLOVRIN_RECORD(Emptied, field("purged", &Emptied::Purged))

}  // namespace trash_replies

Result<List<TrashItem>> Trash(Client& client, const Context& ctx, const std::string& type, int page) {
  ListQuery query{.Page = page};
  if (!type.empty()) query.Filters["type"] = {type};
  return list<TrashItem>(client, ctx, "trash", query.values(), {"data", "items"});
}

Result<Outcome> Restore(Client& client, const Context& ctx, const std::string& trashItemID) {
  PLOVRIN_TRY(auto outcome, client.change(ctx, "POST", pathOf({"trash", trashItemID, "restore"})));
  outcome.TrashItem.clear();
  return outcome;
}

Result<Outcome> RestoreMany(Client& client, const Context& ctx,
                            const std::vector<std::string>& trashItemIDs) {
  return client.change(ctx, "POST", "trash/restore", JSON{{"items", trashItemIDs}});
}

Result<Outcome> PurgeTrashItem(Client& client, const Context& ctx, const std::string& trashItemID) {
  return client.change(ctx, "DELETE", pathOf({"trash", trashItemID}));
}

Result<EmptiedTrash> EmptyTrash(Client& client, const Context& ctx) {
  trash_replies::Emptied emptied;
  PLOVRIN_TRY(auto outcome, client.change(ctx, "DELETE", "trash", {}, into(emptied)));
  return EmptiedTrash{std::move(outcome), emptied.Purged};
}

}  // namespace plovrin::api
