// What the collection commands and their tiers subgroup share: naming a topic within an opened
// collection, and the tiers subgroup's constructor.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "api/collections_records.h"
#include "cli/command.h"
#include "support/result.h"

namespace plovrin {

class App;

// The id of the collection's topic named by `given`: its id, its whole name ignoring case or its
// slug, or a bare id passed through. No match: exit 5; several: exit 2 with their ids. The
// messages call it a "topic in <collection name>".
Result<std::string> collectionTopic(const api::CollectionDetail& collection, std::string_view given);

// `collections tiers` (tiers.cpp).
std::unique_ptr<cli::Command> newTiersCommand(App& app);

}  // namespace plovrin
