/*
 * Creates the tables for a space's invitations, invite links and picture, as one script that
 * createSchema runs after the main tables, whose spaces and users these rows refer to.
 */
#include "sandbox/store/space_schema.h"

namespace plovrin::sandbox {

namespace {

// UNIQUE (space_id, invitee_id) allows one waiting invitation per person and space, whoever sent
// it, so inserting a second one fails. expires_at, max_uses and revoked_at may be null. With
// space_id as its primary key, space_avatars holds at most one picture per space.
constexpr const char* kSpaceSchema = R"sql(
-- Invitations waiting for an answer: accepting, declining or withdrawing one removes it.
CREATE TABLE IF NOT EXISTS space_invitations (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  space_id INTEGER NOT NULL REFERENCES spaces(id),
  inviter_id INTEGER NOT NULL REFERENCES users(id),
  invitee_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  UNIQUE (space_id, invitee_id)
);
-- Only a hash of a link's token is kept: the token is shown once, to the one who made the
-- link, and a copy of the database file lets nobody in. A revoked link stays, so that using it
-- is answered as revoked rather than unknown.
CREATE TABLE IF NOT EXISTS space_invite_links (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL UNIQUE,
  space_id INTEGER NOT NULL REFERENCES spaces(id),
  creator_id INTEGER NOT NULL REFERENCES users(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER,
  max_uses INTEGER,
  uses_count INTEGER NOT NULL DEFAULT 0,
  revoked_at INTEGER
);
-- version is a random word of each new picture, so that its address changes (also after a
-- picture was taken away and another given) and no old copy is shown in its place.
CREATE TABLE IF NOT EXISTS space_avatars (
  space_id INTEGER PRIMARY KEY REFERENCES spaces(id),
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  version TEXT NOT NULL
);
)sql";

}  // namespace

// Existing tables are left as they are, so a column added to the script later does not reach them.
Status createSpaceSchema(Database& db) { return db.script(kSpaceSchema); }

}  // namespace plovrin::sandbox
