// Accounts and their sign-ins. A sign-in (session) holds one access token and one refresh
// token; renewal replaces both, and signing out ends the session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/server/refusal.h"
#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

struct User {
  int64_t id = 0;
  std::string username;
  std::string name;
  std::string email;
};

Result<User> addUser(Database& db, const std::string& username, const std::string& name,
                     const std::string& email, int64_t now);

// The first account, made ("sandbox") when the database has none: the one a fresh sandbox
// signs in, and the owner of the demo library.
Result<User> primaryUser(Database& db, int64_t now);

Result<std::vector<User>> allUsers(Database& db);
Result<std::optional<User>> userNamed(Database& db, const std::string& username);
Result<std::optional<User>> userByID(Database& db, int64_t id);

// The account whose unexpired access token the "Authorization: Bearer ..." header carries.
Result<std::optional<User>> bearerUser(Database& db, const std::string& token, int64_t now);

// The token of an "Authorization" header value, or "" when it is not a bearer token.
std::string bearerToken(const std::string& authorization);

struct Tokens {
  std::string access;
  std::string refresh;
  int64_t expiresIn = 0;
};

Result<Tokens> openSession(Database& db, const Settings& settings, int64_t userID,
                           const std::string& clientID, int64_t now);

// New tokens for an unexpired refresh token of the same client; nothing when it is unknown.
Result<std::optional<Tokens>> renewSession(Database& db, const Settings& settings, const std::string& refresh,
                                           const std::string& clientID, int64_t now);

// Ends the session of the access token.
Status closeSession(Database& db, const std::string& access);

// The sign-in server's reply with the tokens.
JSON tokensJSON(const Tokens& tokens);

// {"name", "username", "email"}
JSON accountJSON(const User& user);

}  // namespace plovrin::sandbox
