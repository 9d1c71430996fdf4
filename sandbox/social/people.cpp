/*
 * Looks up accounts by username and works out how two users stand to each other, from the
 * friendships, friend requests and shared spaces in the database. relationshipOf combines the
 * yes-or-no lookups areFriends and requestPending into one word. These functions read and write
 * nothing back, so they can be called in any order.
 */
#include "sandbox/social/people.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

JSON personJSON(const User& user) { return JSON{{"name", user.name}, {"username", user.username}}; }

Result<User> personNamed(const Call& call, const std::string& username) {
  // One leading "@" is dropped, so "@robin" and "robin" find the same account and the 404 message
  // shows a single "@".
  std::string bare = username.rfind('@', 0) == 0 ? username.substr(1) : username;
  PLOVRIN_TRY(auto user, userNamed(call.db, bare));
  if (!user) return notFound(fmt::format("There is no one called @{}.", bare));
  return *user;
}

Result<bool> areFriends(Database& db, int64_t a, int64_t b) {
  // The row is looked up in one direction, so a friendship needs a row each way to be seen from
  // both sides.
  PLOVRIN_TRY(auto row, db.one("SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?", {a, b}));
  return row.has_value();
}

Result<bool> requestPending(Database& db, int64_t from, int64_t to) {
  PLOVRIN_TRY(auto row, db.one("SELECT 1 FROM friend_requests WHERE from_id = ? AND to_id = ?", {from, to}));
  return row.has_value();
}

Result<std::string> relationshipOf(Database& db, int64_t me, int64_t other) {
  if (me == other) return std::string("self");
  // Friendship is tested before requests, so it wins over a request row still present. With
  // requests both ways the answer is "request_sent".
  PLOVRIN_TRY(auto friends, areFriends(db, me, other));
  if (friends) return std::string("friends");
  PLOVRIN_TRY(auto sent, requestPending(db, me, other));
  if (sent) return std::string("request_sent");
  PLOVRIN_TRY(auto received, requestPending(db, other, me));
  if (received) return std::string("request_received");
  return std::string("none");
}

Result<std::vector<int64_t>> friendIdsOf(Database& db, int64_t userID) {
  // Oldest friendship first, with the id settling ties so the order is repeatable.
  PLOVRIN_TRY(
      auto rows,
      db.query("SELECT friend_id FROM friendships WHERE user_id = ? ORDER BY since, friend_id", {userID}));
  std::vector<int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.integer("friend_id"));
  return ids;
}

Result<bool> shareASpace(Database& db, int64_t a, int64_t b) {
  PLOVRIN_TRY(auto row,
              db.one("SELECT 1 FROM space_members m JOIN space_members o ON o.space_id = m.space_id "
                     "JOIN spaces s ON s.id = m.space_id "
                     "WHERE m.user_id = ? AND o.user_id = ? AND s.deleted_at IS NULL",
                     {a, b}));
  return row.has_value();
}

}  // namespace plovrin::sandbox
