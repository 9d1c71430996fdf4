/*
 * Sends the Steam and starter requests and turns each reply into a record or an outcome. The Steam
 * calls pass their result through orSteamOff before anything else uses it, so a 404 is reworded in
 * one place; the starter calls skip that step and leave their errors as they came. Reads fill a
 * local record through into() and return it only after the check has passed.
 */
#include "api/steam.h"

#include <utility>

#include "api/record_reply.h"
#include "api/switched_off.h"

namespace plovrin::api {

namespace {

// Every Steam request: a 404 may mean that the service offers no Steam import.
template <class T>
Result<T> orSteamOff(Result<T> result) {
  // These words begin the message switchedOff builds, which then reads "not found: Steam import is
  // switched off on this server, or what was named does not exist". The verb belongs here because
  // switchedOff adds none.
  if (!result) return switchedOff(result.error(), "Steam import is");
  return result;
}

}  // namespace

// ---- Steam ----

Result<SteamLink> SteamStatus(Client& client, const Context& ctx) {
  SteamLink link;
  PLOVRIN_CHECK(orSteamOff(client.get(ctx, "steam", {}, into(link), {"data"})));
  return link;
}

Result<Changed<SteamLink>> LinkSteam(Client& client, const Context& ctx, const std::string& profile) {
  return orSteamOff(
      changeInto<SteamLink>(client, ctx, "POST", "steam", JSON{{"profile", profile}}, {"data"}));
}

Result<Outcome> UnlinkSteam(Client& client, const Context& ctx) {
  return orSteamOff(client.change(ctx, "DELETE", "steam"));
}

Result<SteamLibrary> GetSteamLibrary(Client& client, const Context& ctx) {
  SteamLibrary library;
  PLOVRIN_CHECK(orSteamOff(client.get(ctx, "steam/library", {}, into(library), {"data"})));
  return library;
}

Result<Changed<SteamImport>> ImportSteamGames(Client& client, const Context& ctx,
                                              const std::vector<std::int64_t>& appIDs,
                                              const std::string& destination) {
  // A failed import leaves the function here, so the message fallback below works only on a
  // decoded import.
  PLOVRIN_TRY(auto imported, orSteamOff(changeInto<SteamImport>(
                                 client, ctx, "POST", "steam/imports",
                                 JSON{{"appids", appIDs}, {"destination", destination}}, {"data"})));
  // The reply's message wins. With an empty one and "Added 3 games" in the import, the outcome
  // says "Added 3 games"; with both empty it stays empty.
  if (imported.Outcome.Message.empty()) imported.Outcome.Message = imported.Value.Message;
  return imported;
}

Result<Outcome> SyncSteam(Client& client, const Context& ctx) {
  return orSteamOff(client.change(ctx, "POST", "steam/sync"));
}

// ---- the first-run setup ----

Result<StarterStatus> GetStarterStatus(Client& client, const Context& ctx) {
  StarterStatus status;
  PLOVRIN_CHECK(client.get(ctx, "starter/status", {}, into(status)));
  return status;
}

Result<std::vector<StarterPreset>> StarterPresets(Client& client, const Context& ctx) {
  std::vector<StarterPreset> presets;
  PLOVRIN_CHECK(client.get(ctx, "starter", {}, into(presets), {"categoryPresets"}));
  return presets;
}

Result<Outcome> CompleteStarter(Client& client, const Context& ctx, const std::vector<std::string>& kinds,
                                const StarterDimensions& dimensions) {
  // An empty map still goes as {}: the service reads "dimensions" as an object.
  return client.change(ctx, "POST", "starter",
                       JSON{{"types", kinds}, {"dimensions", plovrin::toJSON(dimensions)}});
}

Status DismissStarter(Client& client, const Context& ctx) {
  PLOVRIN_CHECK(client.Do(ctx, "DELETE", "starter/card"));
  return ok();
}

}  // namespace plovrin::api
