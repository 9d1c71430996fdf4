// Printing what the user's ratings add up to: the five headline figures that stats and recaps
// share, and a whole recap.
#pragma once

#include <ostream>

#include "api/activity_records.h"
#include "support/result.h"

namespace plovrin {

// "Ratings         12" and the four lines after it: finished, the average score out of 10 as
// boxes ("none yet" without one), active days, the longest streak in days.
void printHeadline(std::ostream& out, const api::Headline& headline);

// "2025 in review · Robin Vale", the headline, the best-rated topics of the year and where the
// recap is published. The best discovery and the chapters are for --json only.
Status printRecap(std::ostream& out, const api::Recap& recap);

}  // namespace plovrin
