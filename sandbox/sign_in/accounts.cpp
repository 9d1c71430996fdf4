/*
 * Keeps accounts and sign-ins in the users and sessions tables. A session is one row holding both
 * tokens and their expiry times, so signing in inserts it, renewal rewrites it in place and
 * signing out deletes it. Expired rows are not removed here; reads by token skip them by comparing
 * with the time the caller passes. Nothing here begins or commits a transaction, so that is up to
 * the caller.
 */
#include "sandbox/sign_in/accounts.h"

#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

User userOf(const Row& row) {
  return User{row.integer("id"), row.text("username"), row.text("name"), row.text("email")};
}

// Keeps two outcomes apart: a failed query is an error, while no matching row is a success holding
// an empty optional.
Result<std::optional<User>> oneUser(Database& db, const std::string& sql, const std::vector<Param>& params) {
  PLOVRIN_TRY(auto row, db.one(sql, params));
  if (!row) return std::optional<User>();
  return std::optional<User>(userOf(*row));
}

// The column names must match those userOf() reads, and the trailing space lets callers append
// their clause directly.
constexpr const char* kUserColumns = "SELECT id, username, name, email FROM users ";

}  // namespace

Result<User> addUser(Database& db, const std::string& username, const std::string& name,
                     const std::string& email, int64_t now) {
  PLOVRIN_TRY(auto id, db.insert("INSERT INTO users (username, name, email, created_at) VALUES (?, ?, ?, ?)",
                                 {username, name, email, now}));
  return User{id, username, name, email};
}

Result<User> primaryUser(Database& db, int64_t now) {
  // The lowest id counts as primary, so accounts added later do not change the answer, and
  // repeated calls create nothing new.
  PLOVRIN_TRY(auto first, oneUser(db, std::string(kUserColumns) + "ORDER BY id LIMIT 1", {}));
  if (first) return *first;
  return addUser(db, "sandbox", "Sandbox User", "sandbox@example.com", now);
}

Result<std::vector<User>> allUsers(Database& db) {
  PLOVRIN_TRY(auto rows, db.query(std::string(kUserColumns) + "ORDER BY id"));
  std::vector<User> users;
  for (const auto& row : rows) users.push_back(userOf(row));
  return users;
}

Result<std::optional<User>> userNamed(Database& db, const std::string& username) {
  return oneUser(db, std::string(kUserColumns) + "WHERE username = ?", {username});
}

Result<std::optional<User>> userByID(Database& db, int64_t id) {
  return oneUser(db, std::string(kUserColumns) + "WHERE id = ?", {id});
}

// The scheme is compared without regard to ASCII case, so "Bearer abc" and "BEARER abc" both give
// "abc", while "Basic abc" gives "".
std::string bearerToken(const std::string& authorization) {
  constexpr std::string_view kScheme = "bearer ";
  // A value no longer than the scheme holds no token; returning here also keeps the loop's index
  // within the string.
  if (authorization.size() <= kScheme.size()) return "";
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = authorization[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return "";
  }
  std::string token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.erase(token.begin());
  while (!token.empty() && token.back() == ' ') token.pop_back();
  return token;
}

// An unknown token and an expired one look the same to the caller: no user. The expiry second
// itself is too late: a session opened at 1000 with a tokenTtl of 3600 works at 4599 but not at
// 4600.
Result<std::optional<User>> bearerUser(Database& db, const std::string& token, int64_t now) {
  if (token.empty()) return std::optional<User>();
  return oneUser(
      db,
      "SELECT users.id, username, name, email FROM sessions JOIN users ON users.id = sessions.user_id "
      "WHERE access_token = ? AND access_expires_at > ?",
      {token, now});
}

Result<Tokens> openSession(Database& db, const Settings& settings, int64_t userID,
                           const std::string& clientID, int64_t now) {
  // expiresIn tells the client the access token's lifetime only. With the default settings that is
  // 3600 seconds, while the refresh token lasts 2,592,000.
  Tokens tokens{newToken("sbx_at_"), newToken("sbx_rt_"), settings.tokenTtl};
  PLOVRIN_CHECK(
      db.insert("INSERT INTO sessions (user_id, client_id, access_token, access_expires_at, refresh_token, "
                "refresh_expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {userID, clientID, tokens.access, now + settings.tokenTtl, tokens.refresh,
                 now + settings.refreshTtl, now}));
  return tokens;
}

Result<std::optional<Tokens>> renewSession(Database& db, const Settings& settings, const std::string& refresh,
                                           const std::string& clientID, int64_t now) {
  // The token, the client and the expiry have to match together; if one does not, the result is
  // empty rather than an error.
  PLOVRIN_TRY(
      auto session,
      db.one("SELECT id FROM sessions WHERE refresh_token = ? AND client_id = ? AND refresh_expires_at > ?",
             {refresh, clientID, now}));
  if (!session) return std::optional<Tokens>();
  // Each refresh token is spent once: both tokens are replaced.
  Tokens tokens{newToken("sbx_at_"), newToken("sbx_rt_"), settings.tokenTtl};
  // Overwriting the row ends the old access token at once, even if it had time left. Both
  // lifetimes start again from now, so a client that keeps renewing in time stays signed in.
  PLOVRIN_CHECK(
      db.exec("UPDATE sessions SET access_token = ?, access_expires_at = ?, refresh_token = ?, "
              "refresh_expires_at = ? "
              "WHERE id = ?",
              {tokens.access, now + settings.tokenTtl, tokens.refresh, now + settings.refreshTtl,
               session->integer("id")}));
  return std::optional<Tokens>(tokens);
}

// The refresh token is in the same row, so it stops working too. An unknown token matches no row.
Status closeSession(Database& db, const std::string& access) {
  return db.exec("DELETE FROM sessions WHERE access_token = ?", {access});
}

JSON tokensJSON(const Tokens& tokens) {
  return JSON{{"access_token", tokens.access},
              {"token_type", "Bearer"},
              {"expires_in", tokens.expiresIn},
              {"refresh_token", tokens.refresh},
              {"scope", "cli:use"}};
}

// The numeric id is left out of what clients see.
JSON accountJSON(const User& user) {
  return JSON{{"name", user.name}, {"username", user.username}, {"email", user.email}};
}

}  // namespace plovrin::sandbox
