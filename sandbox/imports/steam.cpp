// Steam: linking an account, the games of its library with their hours, bringing chosen games
// into a category (their hours as progress), and refreshing those hours later.
#include <fmt/format.h>

#include <cmath>

#include "sandbox/imports/imports_offered.h"
#include "sandbox/imports/steam_account.h"
#include "sandbox/library/private_category.h"
#include "sandbox/library/tracking.h"
#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// In seconds, so call.now and linked_at must be in seconds too.
constexpr int64_t kSteamDay = 24 * 3600;
constexpr size_t kSteamImportLimit = 500;

// One row of steam_links. An empty syncedAt means the hours have not been refreshed since the
// account was linked.
struct SteamLinkRow {
  SteamAccount account;
  int64_t linkedAt = 0;
  std::optional<int64_t> syncedAt;
};

// Having no link is a normal result here, an empty optional inside a good Result; only a failed
// query is an error. Handlers that cannot go on without a link call linkedSteam instead.
Result<std::optional<SteamLinkRow>> steamLinkOf(const Call& call) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT * FROM steam_links WHERE user_id = ?", {call.me().id}));
  if (!row) return std::optional<SteamLinkRow>();
  return std::optional<SteamLinkRow>(SteamLinkRow{{row->text("steam_id"), row->text("profile_url")},
                                                  row->integer("linked_at"),
                                                  row->optInteger("synced_at")});
}

Result<SteamLinkRow> linkedSteam(const Call& call) {
  PLOVRIN_TRY(auto link, steamLinkOf(call));
  if (!link) return refuse(422, "Link a Steam account first.");
  return *link;
}

// The same three keys are given with or without a link, as nulls when there is none, so a client
// can read both answers alike.
JSON steamLinkJSON(const std::optional<SteamLinkRow>& link) {
  if (!link) return JSON{{"steamId", nullptr}, {"profileUrl", nullptr}, {"syncedAt", nullptr}};
  return JSON{{"steamId", link->account.steamID},
              {"profileUrl", link->account.profileURL},
              {"syncedAt", link->syncedAt ? JSON(isoTime(*link->syncedAt)) : JSON(nullptr)}};
}

// The library depends on the whole days since linking: 47 hours after linking counts as 1 day,
// because the division drops the remainder. Linking again resets linked_at and so starts the
// growth over.
std::vector<SteamGameHours> gamesNow(const Call& call, const SteamLinkRow& link) {
  return steamLibrary((call.now - link.linkedAt) / kSteamDay);
}

// The topic that each app id of the account was brought in as, while it is not deleted.
Result<std::map<int64_t, int64_t>> importedGames(const Call& call, const SteamLinkRow& link) {
  PLOVRIN_TRY(auto rows, call.db.query("SELECT s.app_id, s.topic_id FROM steam_imports s JOIN topics t ON "
                                       "t.id = s.topic_id AND t.deleted_at IS NULL WHERE s.user_id = ? AND "
                                       "s.steam_id = ?",
                                       {call.me().id, link.account.steamID}));
  std::map<int64_t, int64_t> imported;
  for (const auto& row : rows) imported[row.integer("app_id")] = row.integer("topic_id");
  return imported;
}

// Hours are progress in hours; a topic whose progress is counted in something else keeps it.
Status setHours(const Call& call, int64_t topicID, double hours) {
  return call.db.exec(
      "UPDATE tracking SET progress_current = ?, progress_unit = 'hour', updated_at = ? WHERE "
      "user_id = ? AND topic_id = ? AND (progress_unit IS NULL OR progress_unit = 'hour')",
      {std::round(hours * 100) / 100, call.now, call.me().id, topicID});
}

Result<Reply> steamStatus(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto link, steamLinkOf(call));
  return jsonReply(JSON{{"data", steamLinkJSON(link)}});
}

Result<Reply> linkSteam(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  Problems problems;
  Fields fields(call.body, problems);
  std::string profile = fields.text("profile").value_or("");
  // Must come before steamAccountOf, so that a "profile" the field reader finds fault with is
  // reported as such and not as the empty text that value_or puts in its place.
  PLOVRIN_CHECK(problems.status());
  std::string problem;
  auto account = steamAccountOf(profile, problem);
  if (!account) return fieldError("profile", problem);
  // The conflict on user_id keeps one link per user, so a new account replaces the old one.
  // synced_at is cleared because the earlier refresh belonged to the earlier link.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO steam_links (user_id, steam_id, profile_url, linked_at) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (user_id) DO UPDATE SET steam_id = excluded.steam_id, profile_url = "
                   "excluded.profile_url, linked_at = excluded.linked_at, synced_at = NULL",
                   {call.me().id, account->steamID, account->profileURL, call.now}));
  PLOVRIN_TRY(auto link, steamLinkOf(call));
  return jsonReply(JSON{{"message", fmt::format("Steam account {} linked.", account->steamID)},
                        {"data", steamLinkJSON(link)}});
}

Result<Reply> unlinkSteam(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto link, steamLinkOf(call));
  if (!link) return jsonReply(JSON{{"message", "No Steam account was linked."}});
  // Only the link row is deleted by this handler; the topics and their hours are left alone.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM steam_links WHERE user_id = ?", {call.me().id}));
  return jsonReply(JSON{{"message", fmt::format("Steam account {} unlinked; the games you imported stay.",
                                                link->account.steamID)}});
}

// Game categories first, then the rest: any category the caller sees can take games.
Result<JSON> steamDestinations(const Call& call) {
  PLOVRIN_TRY(auto categories, allVisibleCategories(call));
  JSON games = JSON::array(), others = JSON::array();
  for (const auto& category : categories) {
    JSON json{{"id", category.pid},
              {"name", category.name},
              {"spaceName", category.spaceID ? JSON(category.spaceName) : JSON(nullptr)}};
    (category.kind.value_or("") == "game" ? games : others).push_back(std::move(json));
  }
  for (auto& json : others) games.push_back(std::move(json));
  return games;
}

Result<Reply> steamGames(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto link, steamLinkOf(call));
  PLOVRIN_TRY(auto destinations, steamDestinations(call));
  // The answer has one shape in all cases. Without a link, or with a library that cannot be read,
  // "problem" is set and "games" stays empty, but the destinations are still given.
  JSON data{{"problem", nullptr}, {"games", JSON::array()}, {"destinations", std::move(destinations)}};
  if (!link) {
    data["problem"] = "no_steam_account_linked";
    return jsonReply(JSON{{"data", std::move(data)}});
  }
  if (std::string problem = steamLibraryProblem(link->account); !problem.empty()) {
    data["problem"] = problem;
    return jsonReply(JSON{{"data", std::move(data)}});
  }
  PLOVRIN_TRY(auto imported, importedGames(call, *link));
  for (const auto& game : gamesNow(call, *link)) {
    data["games"].push_back(JSON{{"appId", game.appID},
                                 {"name", game.name},
                                 {"hours", game.hours},
                                 {"playedRecently", game.playedRecently},
                                 {"imported", imported.count(game.appID) > 0}});
  }
  return jsonReply(JSON{{"data", std::move(data)}});
}

// Checks the request against the library and returns the ids without repeats, in the order first
// given. A missing, empty or overlong list is refused at once; faults of single items are gathered
// by their place in the list.
Result<std::vector<int64_t>> appIdsOf(const JSON& body, const std::vector<SteamGameHours>& library) {
  Problems problems;
  if (!body.contains("appids") || !body["appids"].is_array() || body["appids"].empty()) {
    return fieldError("appids", "Name the games to import by their Steam app ids.");
  }
  // The limit counts the raw list, repeats included, and is tested before the loop searches the
  // library for each id.
  if (body["appids"].size() > kSteamImportLimit) {
    return fieldError("appids", fmt::format("Import at most {} games at once.", kSteamImportLimit));
  }
  std::vector<int64_t> ids;
  for (size_t i = 0; i < body["appids"].size(); ++i) {
    const JSON& value = body["appids"][i];
    std::string field = fmt::format("appids.{}", i);
    if (!value.is_number_integer()) {
      problems.add(field, "A Steam app id is a whole number.");
      continue;
    }
    int64_t id = value.get<int64_t>();
    bool known =
        std::any_of(library.begin(), library.end(), [&](const auto& game) { return game.appID == id; });
    if (!known) problems.add(field, fmt::format("The game {} is not in the Steam library.", id));
    // An unknown id is added too, but it never leaves the function: its problem makes the check
    // below return first.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  PLOVRIN_CHECK(problems.status());
  return ids;
}

// The destination is either the word "new", which makes a private category on a scale of 0 to 100,
// or the id of a category the caller can see. Since "new" writes at once, importSteamGames calls
// this only after the app ids have passed.
Result<CategoryRow> steamCategory(const Call& call, const JSON& body) {
  std::string destination = body.contains("destination") && body["destination"].is_string()
                                ? trimmed(body["destination"].get<std::string>())
                                : "";
  if (destination.empty()) return fieldError("destination", "Name the category to import into, or new.");
  if (destination == "new")
    return makePrivateCategory(call, NewCategory{"Steam games", "game", Scale{0, 100}, {}});
  auto category = visibleCategory(call, destination);
  // Only a refusal turns into a field error on "destination". Any other error, such as a failed
  // query, is passed on as it is.
  if (!category && errorAs<Refusal>(category.error())) {
    return fieldError("destination", fmt::format("There is no category {} that you can see.", destination));
  }
  return category;
}

// Puts one game in the category: the topic of its name there, or a new one, with its hours.
Result<int64_t> takeGame(const Call& call, const CategoryRow& category, const SteamGameHours& game) {
  // Read afresh for each game, so a topic made for an earlier game of the same import is found as
  // well.
  PLOVRIN_TRY(auto topics, topicsIn(call, category));
  std::optional<TopicRow> topic;
  for (const auto& existing : topics) {
    // Names are compared trimmed and folded, so a topic the caller wrote by hand is reused rather
    // than doubled. If several match, the last one wins.
    if (folded(trimmed(existing.name)) == folded(game.name)) topic = existing;
  }
  if (!topic) {
    PLOVRIN_TRY(auto pid, newPublicID(call.db, "topics", game.name));
    PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO topics (pid, category_id, owner_id, name, visibility, "
                                        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                        {pid, category.id, call.me().id, game.name, category.visibility,
                                         call.now, call.now}));
    // Built from the values just inserted, which saves reading the row back. The fields are filled
    // by position, so this list must follow the order of TopicRow.
    topic = TopicRow{
        id, pid, category.id, call.me().id, game.name, std::nullopt, category.visibility, call.now, call.now};
  }
  PLOVRIN_TRY(auto status, statusOf(call.db, call.me().id, topic->id));
  // A status the caller already has is kept. Otherwise played games start as "in_progress" and a
  // game with 0 hours, such as Vampire Survivors, as "planned".
  if (status.empty()) PLOVRIN_CHECK(applyStatus(call, *topic, game.hours > 0 ? "in_progress" : "planned"));
  PLOVRIN_CHECK(setHours(call, topic->id, game.hours));
  return topic->id;
}

// The order matters: the link, the library and the app ids are checked before steamCategory, which
// may make a category. After that each game is taken and recorded in turn.
Result<Reply> importSteamGames(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto link, linkedSteam(call));
  if (std::string problem = steamLibraryProblem(link.account); !problem.empty()) {
    return refuse(422, "The Steam library cannot be read: the profile is private.");
  }
  std::vector<SteamGameHours> library = gamesNow(call, link);
  PLOVRIN_TRY(auto appIds, appIdsOf(call.body, library));
  PLOVRIN_TRY(auto category, steamCategory(call, call.body));
  PLOVRIN_TRY(auto imported, importedGames(call, link));
  int taken = 0, already = 0;
  for (int64_t appID : appIds) {
    // Skipped whichever category its topic is in, so importing again does not make a second topic
    // elsewhere or touch the hours; syncSteam does that.
    if (imported.count(appID)) {
      ++already;
      continue;
    }
    // The result is used without a test for end() because appIdsOf has found each id in this same
    // vector. Both must go on using one library.
    const auto& game =
        *std::find_if(library.begin(), library.end(), [&](const auto& g) { return g.appID == appID; });
    PLOVRIN_TRY(auto topicID, takeGame(call, category, game));
    PLOVRIN_CHECK(
        call.db.exec("INSERT OR REPLACE INTO steam_imports (user_id, steam_id, app_id, topic_id) VALUES "
                     "(?, ?, ?, ?)",
                     {call.me().id, link.account.steamID, appID, topicID}));
    ++taken;
  }
  std::string message =
      fmt::format("{} {} imported into {}.", taken, taken == 1 ? "game" : "games", category.name);
  if (already > 0) message += fmt::format(" {} {} there already.", already, already == 1 ? "was" : "were");
  JSON data{{"queued", false},
            {"category", JSON{{"id", category.pid},
                              {"name", category.name},
                              {"spaceId", category.spaceID ? JSON(category.spacePid) : JSON(nullptr)}}},
            {"message", message}};
  return jsonReply(JSON{{"message", message}, {"data", std::move(data)}});
}

// Refreshes only games already imported from the linked account; it adds no topics and changes no
// status.
Result<Reply> syncSteam(Call& call) {
  PLOVRIN_CHECK(importsOffered(call));
  PLOVRIN_TRY(auto link, linkedSteam(call));
  PLOVRIN_TRY(auto imported, importedGames(call, link));
  int refreshed = 0;
  for (const auto& game : gamesNow(call, link)) {
    auto topic = imported.find(game.appID);
    // A library game that was not imported, or whose topic is deleted, is left out of both the
    // update and the count.
    if (topic == imported.end()) continue;
    PLOVRIN_CHECK(setHours(call, topic->second, game.hours));
    ++refreshed;
  }
  // Written last, so an error in the loop returns before synced_at moves.
  PLOVRIN_CHECK(
      call.db.exec("UPDATE steam_links SET synced_at = ? WHERE user_id = ?", {call.now, call.me().id}));
  return jsonReply(JSON{
      {"message", fmt::format("Hours refreshed for {} {}.", refreshed, refreshed == 1 ? "game" : "games")}});
}

}  // namespace

void addSteamRoutes(Router& router) {
  router.add("GET", "/v1/steam", Access::signedIn, steamStatus);
  router.add("POST", "/v1/steam", Access::signedIn, linkSteam);
  router.add("DELETE", "/v1/steam", Access::signedIn, unlinkSteam);
  router.add("GET", "/v1/steam/library", Access::signedIn, steamGames);
  router.add("POST", "/v1/steam/imports", Access::signedIn, importSteamGames);
  router.add("POST", "/v1/steam/sync", Access::signedIn, syncSteam);
}

}  // namespace plovrin::sandbox
