/*
 * Stores notifications for users and serves the routes that list, mark and open them. Other
 * features add rows through notify, and every handler limits its query to the caller's own rows. A
 * single column, read_at, carries the state: null is unread, a time is when it was read. The list,
 * the unread count and the three ways of marking all depend on that column. A row has two ids:
 * clients see the random pid, while updates and ordering use the internal id.
 */
#include "sandbox/social/notifications.h"

#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/paging.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

// Notification ids are long, like the service's UUIDs: 8-4-4-4-12 hexadecimal digits.
Result<std::string> newNotificationID(Database& db) {
  constexpr std::string_view kHex = "0123456789abcdef";
  // An id that is already taken leads to another try; after ten the caller gets an error rather
  // than a duplicate.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string id = randomWord(8, kHex) + "-" + randomWord(4, kHex) + "-" + randomWord(4, kHex) + "-" +
                     randomWord(4, kHex) + "-" + randomWord(12, kHex);
    PLOVRIN_TRY(auto taken, db.one("SELECT 1 FROM notifications WHERE pid = ?", {id}));
    if (!taken) return id;
  }
  return errorf("no free notification id");
}

// The path isn't shown here: a client gets the address by opening the notification.
JSON notificationJSON(const Row& row) {
  return JSON{{"id", row.text("pid")},
              {"type", row.text("kind")},
              {"title", row.text("title")},
              {"message", row.text("message")},
              {"createdAt", isoTime(row.integer("created_at"))},
              {"read", !row.isNull("read_at")}};
}

// Looks for the id and the owner together, so another user's notification gives the same 404 as
// one that doesn't exist.
Result<Row> ownNotification(const Call& call) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT * FROM notifications WHERE pid = ? AND user_id = ?",
                                    {call.param("notification"), call.me().id}));
  if (!row) return notFound(fmt::format("You have no notification {}.", call.param("notification")));
  return *row;
}

Result<int64_t> unreadCount(const Call& call) {
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL",
                          {call.me().id}));
  return row->integer("n");
}

Result<Reply> listNotifications(Call& call) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  // Only "1" and "true" filter; any other value, or none, lists everything.
  std::string unread = call.queryValue("unread").value_or("");
  bool unreadOnly = unread == "1" || unread == "true";
  std::string where = unreadOnly ? "AND read_at IS NULL " : "";
  // The count and the page must use the same condition, or the pagination would not fit the rows.
  PLOVRIN_TRY(auto total, call.db.one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? " + where,
                                      {call.me().id}));
  // The id settles equal times, so that an entry can't move between pages. Page 2 at 4 per page
  // skips (2 - 1) * 4 = 4 rows.
  PLOVRIN_TRY(auto rows, call.db.query("SELECT * FROM notifications WHERE user_id = ? " + where +
                                           "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
                                       {call.me().id, page.perPage, int64_t{page.page - 1} * page.perPage}));
  JSON items = JSON::array();
  for (const auto& row : rows) items.push_back(notificationJSON(row));
  // Counts all the caller's unread notifications, whatever the filter or page.
  PLOVRIN_TRY(auto unreadTotal, unreadCount(call));
  return jsonReply(JSON{{"data", std::move(items)},
                        {"pagination", pagination(page, static_cast<size_t>(total->integer("n")))},
                        {"unreadCount", unreadTotal}});
}

Result<Reply> markNotification(Call& call) {
  PLOVRIN_TRY(auto row, ownNotification(call));
  Problems problems;
  Fields fields(call.body, problems);
  auto read = fields.flag("read");
  // A missing flag has to be reported here. The check for an existing problem avoids a second
  // message when the value was given but wrong.
  if (!read && !problems.has("read")) problems.add("read", "Say whether it is read: true or false.");
  PLOVRIN_CHECK(problems.status());
  // Marking read again keeps the first time it was read; marking unread erases it.
  PLOVRIN_CHECK(call.db.exec(
      "UPDATE notifications SET read_at = ? WHERE id = ?",
      {*read ? Param(row.optInteger("read_at").value_or(call.now)) : Param(nullptr), row.integer("id")}));
  return jsonReply(JSON{{"message", *read ? "Marked read." : "Marked unread."}});
}

Result<Reply> markAllRead(Call& call) {
  PLOVRIN_CHECK(call.db.exec("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL",
                             {call.now, call.me().id}));
  // Read right after the update, since another statement that changes rows would replace the
  // count.
  int changed = call.db.changes();
  return jsonReply(JSON{{"message", changed == 1 ? std::string("Marked 1 notification read.")
                                                 : fmt::format("Marked {} notifications read.", changed)}});
}

// Opening changes state, hence POST. A notification that was read before keeps its time.
Result<Reply> openNotification(Call& call) {
  PLOVRIN_TRY(auto row, ownNotification(call));
  if (row.isNull("read_at")) {
    PLOVRIN_CHECK(
        call.db.exec("UPDATE notifications SET read_at = ? WHERE id = ?", {call.now, row.integer("id")}));
  }
  return jsonReply(JSON{{"url", call.baseURL + row.text("path")}});
}

}  // namespace

std::string profilePathOf(const std::string& username) { return "/@" + username; }

// Tells whomever it is given, even the caller, so the caller of this function decides whether
// there is news for that user. The insert leaves read_at out, and the row starts as unread.
Status notify(const Call& call, int64_t userID, const NewNotification& notification) {
  PLOVRIN_TRY(auto pid, newNotificationID(call.db));
  return call.db.exec(
      "INSERT INTO notifications (pid, user_id, kind, title, message, path, created_at) VALUES (?, ?, ?, ?, "
      "?, ?, ?)",
      {pid, userID, notification.kind, notification.title, notification.message, notification.path,
       call.now});
}

Status notifySpaceInvitation(const Call& call, int64_t userID, const User& inviter,
                             const std::string& spaceName, const std::string& path) {
  return notify(call, userID,
                NewNotification{"space_invitation", "Space invitation",
                                fmt::format("{} invited you to {}.", inviter.name, spaceName), path});
}

// "read-all" would also fit the {notification} pattern; a router that takes the first match needs
// it registered ahead of that route.
void addNotificationRoutes(Router& router) {
  router.add("GET", "/v1/notifications", Access::signedIn, listNotifications);
  router.add("PUT", "/v1/notifications/read-all", Access::signedIn, markAllRead);
  router.add("PUT", "/v1/notifications/{notification}", Access::signedIn, markNotification);
  router.add("POST", "/v1/notifications/{notification}/open", Access::signedIn, openNotification);
}

}  // namespace plovrin::sandbox
