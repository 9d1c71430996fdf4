// A taste comparison between the caller and someone else as a reply: the overlap and agreement,
// the things they agree and disagree on, what they loved that the caller has not rated, and
// the same figures by kind. The compare route and the compare story both use it.
#pragma once

#include "sandbox/server/router.h"
#include "sandbox/social/taste.h"

namespace plovrin::sandbox {

// The comparison of the caller with `other` (not the caller: 422).
Result<TasteComparison> compareWith(const Call& call, const User& other);

// {"overlap", "agreement", "reliable", "agreements", "disagreements", "theyLoved", "kinds"}
JSON comparisonJSON(const TasteComparison& taste);

}  // namespace plovrin::sandbox
