// Completion of names from the service. Tab after `plovrin rate ` offers one's categories (names
// and ids), after `plovrin rate films ` the topics of that category; likewise collections and
// spaces, friends' usernames and notification ids, wherever a command's use line asks for them
// (<category>, <topic>, <collection>, <space>, <username>, and the ids of the notification
// commands).
//
// A completion runs on every Tab, so it is quiet and quick: it uses the kept sign-in only (never
// a token of the environment, never a renewal, never a prompt), prints nothing, and gives the
// service kCompletionBudget for all its requests together; what has not come back by then is not
// offered. What was fetched is kept a minute in the cache folder (frame/name_cache.h). Only these
// argument places touch the network: sub-commands and flags complete without it.
#pragma once

#include <chrono>

#include "cli/command.h"

namespace plovrin {

class App;

inline constexpr std::chrono::milliseconds kCompletionBudget{300};

// Gives every command of the tree whose use line names things the completion of those names.
void addNameCompletion(App& app, cli::Command& root);

}  // namespace plovrin
