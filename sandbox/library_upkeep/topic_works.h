// A topic's link to the real-world work it is about, as a source of the catalogue knows it.
#pragma once

#include <cstdint>

#include "sandbox/library_upkeep/work_catalogue.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// The work a topic is linked to, as a topic's "work" member: {"id", "kind", "title", "year"},
// or null.
Result<JSON> linkedWorkJSON(Database& db, int64_t topicID);

// Links the topic to the work (replacing a link it had), and gives it the work's cover when it
// has no cover of its own.
Status linkTopicToWork(const Call& call, int64_t topicID, const CatalogueWork& work,
                       const std::optional<std::string>& sourceURL);

// Gives `to` the link of `from`, unless `to` is linked already.
Status copyWorkLink(Database& db, int64_t from, int64_t to);

}  // namespace plovrin::sandbox
