// What importing a file would do, kind by kind: how many rows and titles of each kind, where
// they go, how many topics would be made and how many are there already, and the rows that
// cannot be taken in. Sent as an import's "preview" before and after its start.
#pragma once

#include <vector>

#include "sandbox/imports/import_run.h"

namespace plovrin::sandbox {

Result<JSON> importPreview(const Call& call, const std::vector<ExportEntry>& entries,
                           const std::vector<ImportDestination>& destinations);

// The destinations that a started import fixed, as the preview shows them.
Result<std::vector<ImportDestination>> fixedDestinations(const Call& call, const ImportRecord& record,
                                                         const std::vector<std::string>& kinds);

}  // namespace plovrin::sandbox
