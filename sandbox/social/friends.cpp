// Friends: the friends page (friends with how well tastes match, requests both ways, people
// found by name), suggestions, and the request, accept, decline, cancel and remove actions.
#include "sandbox/social/friends.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/paging.h"
#include "sandbox/social/notifications.h"
#include "sandbox/social/people.h"
#include "sandbox/social/taste.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The search result keeps this many people at most. The cut comes after sorting, so it is the
// first ones by name that stay, and the reply doesn't say that others were dropped.
constexpr size_t kPeopleFound = 20;

// How the caller's taste and the other's compare, as the friends page and suggestions give it.
Result<TasteComparison> tasteWith(const Call& call, int64_t otherID) {
  // The caller's id comes first in both calls and only the second id changes: both sets of ratings
  // are read as the caller sees them. A reader on the other side may therefore get different
  // figures for the same two people.
  PLOVRIN_TRY(auto mine, ratingsSeen(call.db, call.me().id, call.me().id, RatingScope::everything));
  PLOVRIN_TRY(auto theirs, ratingsSeen(call.db, call.me().id, otherID, RatingScope::everything));
  return compareTaste(mine, theirs);
}

// Null means that there is no agreement to give, which a client must be able to tell from an
// agreement of 0.
JSON agreementJSON(const TasteComparison& taste) {
  return taste.agreement ? tenthsJSON(*taste.agreement) : JSON(nullptr);
}

// Reads only the rows whose user_id is the caller. That finds every friend because befriend stores
// a friendship as two rows, one for each direction. NOCASE keeps "ash" beside "Ash", and the id
// settles equal names so that the order stays the same between requests.
Result<JSON> friendListJSON(const Call& call) {
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT u.id, f.since FROM friendships f JOIN users u ON u.id = f.friend_id "
                            "WHERE f.user_id = ? ORDER BY u.name COLLATE NOCASE, u.id",
                            {call.me().id}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto user, userByID(call.db, row.integer("id")));
    PLOVRIN_TRY(auto taste, tasteWith(call, user->id));
    JSON json = personJSON(*user);
    json["friendsSince"] = isoTime(row.integer("since"));
    json["overlap"] = taste.both.size();
    json["agreement"] = agreementJSON(taste);
    list.push_back(std::move(json));
  }
  return list;
}

// Requests sent to the caller (`incoming`) or by the caller, oldest first.
Result<JSON> requestListJSON(const Call& call, bool incoming) {
  // Both queries name the other person's column `other`, so the loop below serves either
  // direction. In friend_requests the row runs from the one who asks to the one who is asked.
  std::string sql = incoming ? "SELECT from_id AS other, created_at FROM friend_requests WHERE to_id = ? "
                             : "SELECT to_id AS other, created_at FROM friend_requests WHERE from_id = ? ";
  PLOVRIN_TRY(auto rows, call.db.query(sql + "ORDER BY created_at, other", {call.me().id}));
  JSON list = JSON::array();
  for (const auto& row : rows) {
    PLOVRIN_TRY(auto user, userByID(call.db, row.integer("other")));
    // A request whose other party can't be found is left out rather than failing the whole page.
    if (!user) continue;
    JSON json = personJSON(*user);
    json["createdAt"] = isoTime(row.integer("created_at"));
    list.push_back(std::move(json));
  }
  return list;
}

// Matches a part of the name or of the username, ignoring case, so "LINDQ" finds Kit Lindqvist. An
// empty search gives an empty list, not everybody; this is what the friends page shows when
// nothing is searched for.
Result<JSON> peopleFoundJSON(const Call& call, const std::string& search) {
  JSON list = JSON::array();
  if (search.empty()) return list;
  PLOVRIN_TRY(auto users, allUsers(call.db));
  std::erase_if(users, [&](const User& u) {
    return u.id == call.me().id ||
           (!containsIgnoringCase(u.name, search) && !containsIgnoringCase(u.username, search));
  });
  // People whose names have equal sort keys stay in the order in which allUsers gave them.
  std::stable_sort(users.begin(), users.end(),
                   [](const User& a, const User& b) { return sortKey(a.name) < sortKey(b.name); });
  // Cutting before the loop also limits the relationship lookups below to kPeopleFound.
  if (users.size() > kPeopleFound) users.resize(kPeopleFound);
  for (const auto& user : users) {
    PLOVRIN_TRY(auto state, relationshipOf(call.db, call.me().id, user.id));
    JSON json = personJSON(user);
    json["relationship"] = JSON{{"state", state}};
    list.push_back(std::move(json));
  }
  return list;
}

// All four lists are in every successful reply, empty or not. They are built one after the other,
// and the first that fails makes the whole page an error.
Result<Reply> friendsPage(Call& call) {
  PLOVRIN_TRY(auto friends, friendListJSON(call));
  PLOVRIN_TRY(auto pending, requestListJSON(call, true));
  PLOVRIN_TRY(auto sent, requestListJSON(call, false));
  PLOVRIN_TRY(auto found, peopleFoundJSON(call, searchOf(call)));
  return jsonReply(JSON{{"friendsPage", JSON{{"friends", std::move(friends)},
                                             {"pendingRequests", std::move(pending)},
                                             {"sentRequests", std::move(sent)},
                                             {"searchResults", std::move(found)}}}});
}

// A candidate with the figures that rank it; the same figures then go into the reply.
struct Suggestion {
  User person;
  size_t mutualFriends = 0;
  int64_t sharedSpaces = 0;
  TasteComparison taste;
};

// Goes through all users and keeps those with no tie to the caller yet who share at least one
// friend or one space. In the demo data Kit has two friends in common with the demo user and no
// space, which gives a weight of 2.
Result<Reply> friendSuggestions(Call& call) {
  PLOVRIN_TRY(auto myFriendList, friendIdsOf(call.db, call.me().id));
  std::set<int64_t> myFriends(myFriendList.begin(), myFriendList.end());
  PLOVRIN_TRY(auto users, allUsers(call.db));
  std::vector<Suggestion> suggestions;
  for (const auto& user : users) {
    PLOVRIN_TRY(auto state, relationshipOf(call.db, call.me().id, user.id));
    // Any other state drops out here: the caller themselves, friends, and people with a request
    // waiting in either direction. Someone just asked thus disappears from the suggestions until
    // the request is declined or taken back.
    if (state != "none") continue;
    PLOVRIN_TRY(auto theirFriends, friendIdsOf(call.db, user.id));
    // Counts those of the candidate's friends who are also in the caller's set.
    size_t mutual = static_cast<size_t>(std::count_if(theirFriends.begin(), theirFriends.end(),
                                                      [&](int64_t id) { return myFriends.count(id); }));
    // Joins the membership table to itself on the space, with the caller on one side and the
    // candidate on the other, so a row comes out where both belong to the same space. Deleted
    // spaces don't count.
    PLOVRIN_TRY(auto spaces, call.db.one("SELECT COUNT(*) AS n FROM space_members m JOIN space_members o ON "
                                         "o.space_id = m.space_id JOIN spaces s ON s.id = m.space_id "
                                         "WHERE m.user_id = ? AND o.user_id = ? AND s.deleted_at IS NULL",
                                         {call.me().id, user.id}));
    int64_t shared = spaces->integer("n");
    // This check comes before the taste comparison, so that ratings are read only for people who
    // will be listed.
    if (mutual == 0 && shared == 0) continue;
    PLOVRIN_TRY(auto taste, tasteWith(call, user.id));
    suggestions.push_back(Suggestion{user, mutual, shared, std::move(taste)});
  }
  // Mutual friends and shared spaces weigh the same: one friend and two spaces (3) go before two
  // friends and no space (2), however many ratings the latter has in common. Ratings in common
  // decide only between equal weights, and after that the order of allUsers stays.
  std::stable_sort(suggestions.begin(), suggestions.end(), [](const Suggestion& a, const Suggestion& b) {
    auto weight = [](const Suggestion& s) { return static_cast<int64_t>(s.mutualFriends) + s.sharedSpaces; };
    if (weight(a) != weight(b)) return weight(a) > weight(b);
    return a.taste.both.size() > b.taste.both.size();
  });
  JSON list = JSON::array();
  for (const auto& s : suggestions) {
    JSON json = personJSON(s.person);
    json["overlap"] = s.taste.both.size();
    json["agreement"] = agreementJSON(s.taste);
    json["mutualFriends"] = s.mutualFriends;
    json["sharedSpaces"] = s.sharedSpaces;
    list.push_back(std::move(json));
  }
  return jsonReply(JSON{{"data", std::move(list)}});
}

// Removes requests in both directions, whichever of the two asked, so that none is left waiting
// between friends. The numbered parameters let each id be used twice in the statement.
Status befriend(const Call& call, int64_t a, int64_t b) {
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM friend_requests WHERE (from_id = ?1 AND to_id = ?2) OR "
                   "(from_id = ?2 AND to_id = ?1)",
                   {a, b}));
  // Two mirrored rows make the friendship, since friendListJSON looks at user_id alone; with one
  // row missing, only one of the two would see the other. Both get the same `since`. OR IGNORE
  // lets a pair that the table already holds keep its row and its earlier date.
  PLOVRIN_CHECK(call.db.exec("INSERT OR IGNORE INTO friendships (user_id, friend_id, since) VALUES (?, ?, ?)",
                             {a, b, call.now}));
  return call.db.exec("INSERT OR IGNORE INTO friendships (user_id, friend_id, since) VALUES (?, ?, ?)",
                      {b, a, call.now});
}

// Turns the outcome of requestFriendship or acceptFriendship into a reply. Those two return plain
// text so that they can be called without a route.
Result<Reply> messageReply(const Result<std::string>& message) {
  if (!message) return message.error();
  return jsonReply(JSON{{"message", *message}});
}

// Success can mean three things: a new request, one that was already waiting, or a friendship made
// at once. Only the message tells them apart.
Result<Reply> sendRequest(Call& call) {
  PLOVRIN_TRY(auto other, personNamed(call, call.param("username")));
  return messageReply(requestFriendship(call, other));
}

Result<Reply> acceptRequest(Call& call) {
  PLOVRIN_TRY(auto other, personNamed(call, call.param("username")));
  return messageReply(acceptFriendship(call, other));
}

// Only a request from the other person to the caller counts here; the caller's own request to them
// is a matter for cancelRequest. The person declined gets no notification.
Result<Reply> declineRequest(Call& call) {
  PLOVRIN_TRY(auto other, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto pending, requestPending(call.db, other.id, call.me().id));
  if (!pending) return notFound(fmt::format("@{} has not asked to be your friend.", other.username));
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM friend_requests WHERE from_id = ? AND to_id = ?", {other.id, call.me().id}));
  return jsonReply(JSON{{"message", fmt::format("Declined the request of {}.", other.name)}});
}

// The mirror of declineRequest: the same check and deletion with the two ids swapped, so the
// caller is the one who asked.
Result<Reply> cancelRequest(Call& call) {
  PLOVRIN_TRY(auto other, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto pending, requestPending(call.db, call.me().id, other.id));
  if (!pending) return notFound(fmt::format("You have no friend request to @{}.", other.username));
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM friend_requests WHERE from_id = ? AND to_id = ?", {call.me().id, other.id}));
  return jsonReply(JSON{{"message", fmt::format("Took back the request to {}.", other.name)}});
}

// Either friend can end the friendship. Both of its rows have to go, or the other person would
// still list the caller as a friend.
Result<Reply> removeFriend(Call& call) {
  PLOVRIN_TRY(auto other, personNamed(call, call.param("username")));
  PLOVRIN_TRY(auto friends, areFriends(call.db, call.me().id, other.id));
  if (!friends) return notFound(fmt::format("You and @{} are not friends.", other.username));
  PLOVRIN_CHECK(
      call.db.exec("DELETE FROM friendships WHERE (user_id = ?1 AND friend_id = ?2) OR "
                   "(user_id = ?2 AND friend_id = ?1)",
                   {call.me().id, other.id}));
  return jsonReply(JSON{{"message", fmt::format("You and {} are no longer friends.", other.name)}});
}

}  // namespace

// Each known state returns before the insert, which is left for "none". A state added to
// relationshipOf needs its own branch here, or it would fall through and store a request.
Result<std::string> requestFriendship(const Call& call, const User& other) {
  const User& me = call.me();
  PLOVRIN_TRY(auto state, relationshipOf(call.db, me.id, other.id));
  if (state == "self") return fieldError("username", "You cannot be your own friend.");
  if (state == "friends")
    return fieldError("username", fmt::format("You and {} are friends already.", other.name));
  // Both want it, so no second request is stored: theirs is accepted, and they are notified of the
  // acceptance.
  if (state == "request_received") return acceptFriendship(call, other);
  // Asking again is a success, not an error, but it adds no row and sends no second notification.
  if (state == "request_sent")
    return fmt::format("You asked {} already; the request is waiting.", other.name);
  PLOVRIN_CHECK(call.db.exec("INSERT INTO friend_requests (from_id, to_id, created_at) VALUES (?, ?, ?)",
                             {me.id, other.id, call.now}));
  PLOVRIN_CHECK(notify(call, other.id,
                       NewNotification{"friend_request", "Friend request",
                                       fmt::format("{} (@{}) wants to be your friend.", me.name, me.username),
                                       profilePathOf(me.username)}));
  return fmt::format("Friend request sent to {}.", other.name);
}

// The request must run from `other` to the caller, so nobody can accept a request they sent
// themselves. befriend deletes it, and accepting a second time therefore gives 404. The
// notification goes to the one who asked and points at the profile of the one who accepted.
Result<std::string> acceptFriendship(const Call& call, const User& other) {
  const User& me = call.me();
  PLOVRIN_TRY(auto pending, requestPending(call.db, other.id, me.id));
  if (!pending) return notFound(fmt::format("@{} has not asked to be your friend.", other.username));
  PLOVRIN_CHECK(befriend(call, me.id, other.id));
  PLOVRIN_CHECK(
      notify(call, other.id,
             NewNotification{"friend_accepted", "Friend request accepted",
                             fmt::format("{} (@{}) accepted your friend request.", me.name, me.username),
                             profilePathOf(me.username)}));
  return fmt::format("You and {} are friends now.", other.name);
}

// Asking and taking back share one path and differ by method. The handlers use call.me() without a
// check of their own, so each route has to stay signedIn.
void addFriendRoutes(Router& router) {
  router.add("GET", "/v1/friends", Access::signedIn, friendsPage);
  router.add("GET", "/v1/friends/suggestions", Access::signedIn, friendSuggestions);
  router.add("POST", "/v1/friends/{username}/request", Access::signedIn, sendRequest);
  router.add("DELETE", "/v1/friends/{username}/request", Access::signedIn, cancelRequest);
  router.add("POST", "/v1/friends/{username}/accept", Access::signedIn, acceptRequest);
  router.add("POST", "/v1/friends/{username}/decline", Access::signedIn, declineRequest);
  router.add("DELETE", "/v1/friends/{username}", Access::signedIn, removeFriend);
}

}  // namespace plovrin::sandbox
