// The endpoints that tell the user what happened: notifications (listed, marked read or unread,
// opened), the activity feed (the user's own and a space's), stats for a period, yearly recaps
// (the user's own and those others published) with their sharing switch, and story images drawn
// by the service. Ids, usernames, kinds and subjects are escaped as one path segment each.
// Errors are those of the Client, passed up unchanged.
//
// The reads GetFeed, GetStats and GetRecap are named so: a function named like the record it
// returns would hide the record's type in this namespace.
#pragma once

#include <string>

#include "api/activity_records.h"
#include "api/client.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// ---- notifications ----

// One page of notifications, newest first; page 0 is the service's first page. The unread count
// is of all notifications, whatever the page.
Result<Inbox> Notifications(Client& client, const Context& ctx, bool unreadOnly, int page);
Status MarkRead(Client& client, const Context& ctx, const std::string& notificationID);
Status MarkUnread(Client& client, const Context& ctx, const std::string& notificationID);
// Marks every notification read; gives the reply's message, empty when there is none to read.
Result<std::string> MarkAllRead(Client& client, const Context& ctx);
// Marks the notification read and gives the address it points at, empty when it has none.
Result<std::string> OpenNotification(Client& client, const Context& ctx, const std::string& notificationID);

// ---- the feed ----

// One page of the user's feed: size 0 asks for the service's page size, an empty cursor for the
// first page. The feed's NextCursor is empty on the last page.
Result<Feed> GetFeed(Client& client, const Context& ctx, int size, const std::string& cursor);
// One page of a space's feed, paged the same way.
Result<Feed> SpaceFeed(Client& client, const Context& ctx, const std::string& spaceID, int size,
                       const std::string& cursor);

// ---- stats, recaps and stories ----

// The user's stats for the period (this_year, last_year, all or a year); empty for the
// service's default.
Result<Stats> GetStats(Client& client, const Context& ctx, const std::string& period);
// The user's recap of the year, published or not.
Result<Recap> GetRecap(Client& client, const Context& ctx, int year);
// The recap of the year that the person published on their profile.
Result<Recap> SharedRecap(Client& client, const Context& ctx, const std::string& username, int year);
// Publishes the user's recap of the year (shared) or makes it private again.
Result<Outcome> ShareRecap(Client& client, const Context& ctx, int year, bool shared);
// The bytes of a story image of the subject: kind is "ratings", "recap", "collections" or
// "compare", the subject a rating id, a year, a collection id or a username. The theme goes only
// when given. The reply is taken whatever its content type, and not decoded.
Result<std::string> Story(Client& client, const Context& ctx, const std::string& kind,
                          const std::string& subject, const std::string& theme, bool withNote);

}  // namespace plovrin::api
