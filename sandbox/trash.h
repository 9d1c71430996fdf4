// The trash: deleting a category, topic or rating marks it deleted and records a trash item,
// whose id the reply names in the "Plovrin-Trash-Item" header so that it can be restored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/router.h"

namespace plovrin::sandbox {

enum class TrashKind { category, topic, rating, collection };

// Marks the record deleted and gives the new trash item's id.
Result<std::string> moveToTrash(const Call& call, TrashKind kind, int64_t id, const std::string& name);

// {"message": message} with the trash item's header.
Reply trashedReply(const std::string& message, const std::string& trashItem);

}  // namespace plovrin::sandbox
