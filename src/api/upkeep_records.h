// The records of keeping a library in order, as the client gives them and `--json` prints them:
// what is in the trash, feedback sent to the service's team, imports of other services' export
// files, the linked Steam account with its games, and the kinds of category the first-run setup
// offers.
//
// Optional members are absent or null on the wire and have no value here; they are written as
// null unless marked "left out when empty". Lists are written as [] when empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/lists.h"
#include "support/record.h"

namespace plovrin::api {

// ---- the trash ----

struct TrashItem {
  std::string ID;         // "id"
  std::string Type;       // "type": topic, category, collection or rating
  std::string Name;       // "name"
  std::string DeletedAt;  // "deletedAt": a date-time
  int DaysLeft = 0;       // "daysLeft": days until it is purged by itself
};
PLOVRIN_DECLARE_RECORD(TrashItem);

// ---- feedback and reports ----

// Something the user sent the team or reported, with where it stands.
struct FeedbackItem {
  std::string ID;                        // "id"
  std::string Type;                      // "type"
  std::string Status;                    // "status"
  std::optional<std::string> Reason;     // "reason"
  std::optional<std::string> Message;    // "message"
  std::optional<std::string> Reply;      // "reply": the team's answer
  std::optional<std::string> RepliedAt;  // "repliedAt"
  std::optional<std::string> CreatedAt;  // "createdAt"
};
PLOVRIN_DECLARE_RECORD(FeedbackItem);

// ---- imports ----

struct Import {
  std::string ID;                       // "id"
  std::string Source;                   // "source": imdb, letterboxd or goodreads
  std::string Status;                   // "status"
  std::optional<std::string> FileName;  // "fileName"
  int Total = 0;                        // "total": rows in the file
  // "counts", left out when empty: rows by kind (rated, finished, in_progress, planned,
  // ratings, reviews, problems).
  Tally Counts;
  int Processed = 0;                      // "processed"
  int Created = 0;                        // "created"
  int Updated = 0;                        // "updated"
  int Skipped = 0;                        // "skipped"
  int Failed = 0;                         // "failed"
  bool HasReport = false;                 // "hasReport": a report of rows not taken in exists
  std::optional<std::string> CreatedAt;   // "createdAt"
  std::optional<std::string> FinishedAt;  // "finishedAt"
};
PLOVRIN_DECLARE_RECORD(Import);

// An import with what the service tells about it at this step.
struct ImportPage {
  api::Import Import;        // "import"
  plovrin::RawJSON Preview;  // "preview": what importing would do, passed through as sent
  std::string Message;       // "message", left out when empty
};
PLOVRIN_DECLARE_RECORD(ImportPage);

// ---- Steam ----

// The linked Steam account; no SteamID means none is linked.
struct SteamLink {
  std::optional<std::string> SteamID;     // "steamId"
  std::optional<std::string> ProfileURL;  // "profileUrl"
  std::optional<std::string> SyncedAt;    // "syncedAt": when the hours were last refreshed
};
PLOVRIN_DECLARE_RECORD(SteamLink);

struct SteamGame {
  std::int64_t AppID = 0;       // "appId"
  std::string Name;             // "name"
  double Hours = 0;             // "hours": time played
  bool PlayedRecently = false;  // "playedRecently"
  bool Imported = false;        // "imported": already in the library
};
PLOVRIN_DECLARE_RECORD(SteamGame);

// A category Steam games can be imported into.
struct SteamDestination {
  std::string ID;                        // "id"
  std::string Name;                      // "name"
  std::optional<std::string> SpaceName;  // "spaceName": set for a space's category
};
PLOVRIN_DECLARE_RECORD(SteamDestination);

struct SteamLibrary {
  // "problem": why the library cannot be read, words joined by "_"; none when it can.
  std::optional<std::string> Problem;
  std::vector<SteamGame> Games;                // "games"
  std::vector<SteamDestination> Destinations;  // "destinations"
};
PLOVRIN_DECLARE_RECORD(SteamLibrary);

// The category imported Steam games went into.
struct SteamCategory {
  std::string ID;                      // "id"
  std::string Name;                    // "name"
  std::optional<std::string> SpaceID;  // "spaceId"
};
PLOVRIN_DECLARE_RECORD(SteamCategory);

struct SteamImport {
  bool Queued = false;     // "queued": the import runs in the background
  SteamCategory Category;  // "category"
  std::string Message;     // "message"
};
PLOVRIN_DECLARE_RECORD(SteamImport);

// ---- the first-run setup ----

struct StarterDimension {
  std::string Key;    // "key"
  std::string Name;   // "name"
  int Weight = 0;     // "weight"
  bool Core = false;  // "core": chosen by default
};
PLOVRIN_DECLARE_RECORD(StarterDimension);

// A ready-made kind of category.
struct StarterPreset {
  std::string Key;                           // "key", such as "movie"
  std::string Name;                          // "name"
  std::string Label;                         // "label"
  bool Starter = false;                      // "starter": offered by the setup
  int Scale = 0;                             // "scale": the top of its scale
  std::vector<StarterDimension> Dimensions;  // "dimensions"
};
PLOVRIN_DECLARE_RECORD(StarterPreset);

struct StarterStatus {
  bool Complete = false;  // "complete"
  bool ShowCard = false;  // "showCard": the reminder to finish the setup is shown
  std::string Locale;     // "locale"
};
PLOVRIN_DECLARE_RECORD(StarterStatus);

}  // namespace plovrin::api
