// The `topics` group (newTopicsCommand in commands.h) gathers everything done to the topics of a
// category. Its sub-commands come from the files of this folder; those made outside topics.cpp
// are declared here, and topics.cpp adds them all in the order the group shows them: list, view,
// add, edit, delete, move, copy, cover, link, unlink, status, progress, merge, bulk.
#pragma once

#include <memory>

#include "cli/command.h"

namespace plovrin {

class App;

// Copying, covers, links to real-world titles, merging and changes to many topics at once
// (upkeep.cpp).
std::unique_ptr<cli::Command> newTopicsCopyCommand(App& app);
std::unique_ptr<cli::Command> newTopicsCoverCommand(App& app);
std::unique_ptr<cli::Command> newTopicsLinkCommand(App& app);
std::unique_ptr<cli::Command> newTopicsUnlinkCommand(App& app);
std::unique_ptr<cli::Command> newTopicsMergeCommand(App& app);
std::unique_ptr<cli::Command> newTopicsBulkCommand(App& app);

// Where one stands with a topic, and how far along (status.cpp).
std::unique_ptr<cli::Command> newTopicsStatusCommand(App& app);
std::unique_ptr<cli::Command> newTopicsProgressCommand(App& app);

}  // namespace plovrin
