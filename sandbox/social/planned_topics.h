// Putting a topic someone else has onto one's own planned list: a topic of that name in the
// category (made when there is none), with the status planned unless it has a status already.
// Taking a recommendation and planning from someone's rating both do this.
#pragma once

#include <optional>
#include <string>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// The caller's topic of this name in the category, made when missing, marked planned when the
// caller has no status for it yet.
Result<TopicRow> planTopic(const Call& call, const CategoryRow& category, const std::string& name,
                           const std::optional<std::string>& description);

// A category the caller can put a topic in, named by a request body's `field`: 422 under that
// field when it is missing or not one the caller can see.
Result<CategoryRow> destinationCategory(const Call& call, const std::string& field);

}  // namespace plovrin::sandbox
