// Two more ways of filling a library. Steam: the link to a Steam account, the games of its
// library with their hours, importing chosen games into a category (or a new game list) and
// refreshing the hours later. The starter: the first-run setup, with the ready-made kinds of
// category it offers and the making of the user's first categories from them.
//
// A service may offer no Steam import: a 404 to any Steam request comes back as the error of
// switchedOff (api/switched_off.h) for "Steam import is", exit code 5. Starter requests pass
// their errors up unchanged, as the Client gives them.
//
// The reads GetSteamLibrary and GetStarterStatus are named so: a function named like the record
// it returns would hide the record's type in this namespace.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/upkeep_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// ---- Steam ----

// The linked account; a SteamLink without SteamID when none is linked.
Result<SteamLink> SteamStatus(Client& client, const Context& ctx);
// Links the account that profile names: a SteamID64, a profile address or a custom name, sent
// as given for the service to read.
Result<Changed<SteamLink>> LinkSteam(Client& client, const Context& ctx, const std::string& profile);
// Unlinks the account; the games imported stay.
Result<Outcome> UnlinkSteam(Client& client, const Context& ctx);
// The games of the linked library, or the Problem that keeps it from being read.
Result<SteamLibrary> GetSteamLibrary(Client& client, const Context& ctx);
// Imports the games into the category with that id, or into a new game list with "new". The
// outcome's message is the reply's, or the import's own when the reply has none.
Result<Changed<SteamImport>> ImportSteamGames(Client& client, const Context& ctx,
                                              const std::vector<std::int64_t>& appIDs,
                                              const std::string& destination);
// Refreshes the hours of every game imported before.
Result<Outcome> SyncSteam(Client& client, const Context& ctx);

// ---- the first-run setup ----

// The dimensions chosen for each kind of category made: kind key to dimension keys.
using StarterDimensions = std::map<std::string, std::vector<std::string>>;

Result<StarterStatus> GetStarterStatus(Client& client, const Context& ctx);
// Every ready-made kind of category, those the setup does not offer (Starter false) included
// ([] when none).
Result<std::vector<StarterPreset>> StarterPresets(Client& client, const Context& ctx);
// Makes a private category of each kind, in the order given, and finishes the setup.
Result<Outcome> CompleteStarter(Client& client, const Context& ctx, const std::vector<std::string>& kinds,
                                const StarterDimensions& dimensions);
// Stops the reminder to finish the setup; the reply's message is not wanted.
Status DismissStarter(Client& client, const Context& ctx);

}  // namespace plovrin::api
