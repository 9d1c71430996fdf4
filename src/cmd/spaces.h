// The spaces group: spaces.cpp builds the group and the commands on spaces themselves;
// space_members.cpp the commands on who belongs to them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/client.h"
#include "cli/command.h"
#include "support/result.h"

namespace plovrin {

class App;

// "%s cannot be undone; add --yes to go ahead": what a change that cannot be undone says without
// --yes.
Error needsYes(std::string_view what);

// A command that changes one thing of the space its first argument names: the space is resolved
// (sign-in check first), the change runs on its id with the arguments, and the service's answer is
// reported with the fallback message.
using spaceChange = std::function<Result<api::Outcome>(App& app, const Context& ctx,
                                                       const std::string& spaceID, const cli::Args&)>;
Status spaceMemberChange(App& app, const cli::Command& command, const cli::Args& args,
                         const std::string& fallback, const spaceChange& change);

// Adds members, invite, invitations, links and join to the spaces group.
void addMembershipCommands(App& app, cli::Command& spaces);

}  // namespace plovrin
