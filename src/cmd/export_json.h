// The JSON form of an export: one object
//   {"version": 1, "exportedAt": ..., "user": {"username", "name"}, "categories": [...], "collections":
//   [...]}
// whose categories are what `categories view --json` prints with their "topics" added, each topic
// what `topics view --json` prints with its "notes" (as `notes list --json` prints them), and whose
// collections are what `collections view --json` prints. It is written a piece at a time, each
// piece in the program's one JSON form at the depth it sits, so the whole file reads as if
// jsonForm had written it at once.
#pragma once

#include <memory>

#include "cmd/export_library.h"

namespace plovrin {

std::unique_ptr<libraryWriter> newJSONLibraryWriter(exportSink& sink);

}  // namespace plovrin
