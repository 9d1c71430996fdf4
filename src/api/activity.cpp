#include "api/activity.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "api/lists.h"
#include "api/record_reply.h"

namespace plovrin::api {

// The shapes of replies read here and nowhere else. They are not in an unnamed namespace because
// only their decoders are used, and an unused encoder there is a warning of its own.
namespace activity_replies {

// The page information in the snake-case form of a reply's "meta".
struct MetaPage {
  int Current = 0;
  int Last = 0;
  int Total = 0;
};
PLOVRIN_RECORD(MetaPage, field("current_page", &MetaPage::Current), field("last_page", &MetaPage::Last),
               field("total", &MetaPage::Total))

// A notifications reply. The item lists stay undecoded until one is chosen, so that only the one
// used can fail.
struct NotificationsReply {
  std::optional<JSON> Data;
  std::optional<JSON> Notifications;
  std::optional<api::Page> Pagination;
  std::optional<MetaPage> Meta;
  int UnreadCount = 0;
};
PLOVRIN_RECORD(NotificationsReply, field("data", &NotificationsReply::Data),
               field("notifications", &NotificationsReply::Notifications),
               field("pagination", &NotificationsReply::Pagination), field("meta", &NotificationsReply::Meta),
               field("unreadCount", &NotificationsReply::UnreadCount))

struct FeedMeta {
  std::optional<std::string> NextCursor;
};
PLOVRIN_RECORD(FeedMeta, field("nextCursor", &FeedMeta::NextCursor))

// A feed page. A "nextCursor" beside the entries is not the paging cursor: only the one in
// "meta" is.
struct FeedReply {
  std::optional<JSON> Data;
  std::optional<JSON> Entries;
  std::optional<FeedMeta> Meta;
};
PLOVRIN_RECORD(FeedReply, field("data", &FeedReply::Data), field("entries", &FeedReply::Entries),
               field("meta", &FeedReply::Meta))

struct OpenedNotification {
  std::optional<std::string> URL;
};
PLOVRIN_RECORD(OpenedNotification, field("url", &OpenedNotification::URL))

}  // namespace activity_replies

namespace {

using namespace activity_replies;

// Decodes the first present member into the destination, naming it in an error.
template <class T>
Status decodeFirst(std::initializer_list<std::pair<const char*, const std::optional<JSON>*>> members,
                   T& destination) {
  for (const auto& [name, member] : members) {
    if (!member->has_value()) continue;
    if (auto read = fromJSON(**member, destination); !read) return json_codec::atMember(read.error(), name);
    return ok();
  }
  return ok();
}

Result<Feed> feedAt(Client& client, const Context& ctx, const std::string& path, int size,
                    const std::string& cursor) {
  Feed feed;
  PLOVRIN_CHECK(client.get(ctx, path, cursorQuery(size, cursor), [&feed](const JSON& body) -> Status {
    FeedReply reply;
    PLOVRIN_CHECK(fromJSON(body, reply));
    PLOVRIN_CHECK(decodeFirst({{"data", &reply.Data}, {"entries", &reply.Entries}}, feed.Entries));
    if (reply.Meta && reply.Meta->NextCursor) feed.NextCursor = std::move(*reply.Meta->NextCursor);
    return ok();
  }));
  return feed;
}

// A recap reply holds the recap's fields at the top level, or the recap in "recap" with its
// owner and share address beside it.
Result<Recap> recapAt(Client& client, const Context& ctx, const std::string& path) {
  Recap recap;
  PLOVRIN_CHECK(client.get(ctx, path, {}, [&recap](const JSON& body) -> Status {
    Recap outer;
    PLOVRIN_CHECK(fromJSON(body, outer));
    auto inner = body.find("recap");
    if (inner == body.end() || inner->is_null()) {
      recap = std::move(outer);
      return ok();
    }
    if (auto read = fromJSON(*inner, recap); !read) return json_codec::atMember(read.error(), "recap");
    recap.Owner = std::move(outer.Owner);
    recap.ShareURL = std::move(outer.ShareURL);
    return ok();
  }));
  return recap;
}

std::string recapPath(int year) { return "recap/" + std::to_string(year); }

Status markNotification(Client& client, const Context& ctx, const std::string& notificationID, bool read) {
  // Only the status tells whether it worked; the body is not read.
  PLOVRIN_CHECK(client.Do(ctx, "PUT", pathOf({"notifications", notificationID}), {}, JSON{{"read", read}}));
  return ok();
}

}  // namespace

// ---- notifications ----

Result<Inbox> Notifications(Client& client, const Context& ctx, bool unreadOnly, int page) {
  Query query = ListQuery{.Page = page}.values();
  if (unreadOnly) query["unread"] = {"1"};
  Inbox inbox;
  PLOVRIN_CHECK(client.get(ctx, "notifications", query, [&inbox](const JSON& body) -> Status {
    NotificationsReply reply;
    PLOVRIN_CHECK(fromJSON(body, reply));
    PLOVRIN_CHECK(decodeFirst({{"data", &reply.Data}, {"notifications", &reply.Notifications}}, inbox.Items));
    // "pagination" wins over "meta"; with neither the page stays all zeros.
    if (reply.Pagination) {
      inbox.Page = *reply.Pagination;
    } else if (reply.Meta) {
      inbox.Page = {reply.Meta->Current, reply.Meta->Last, reply.Meta->Total};
    }
    inbox.Unread = reply.UnreadCount;
    return ok();
  }));
  return inbox;
}

Status MarkRead(Client& client, const Context& ctx, const std::string& notificationID) {
  return markNotification(client, ctx, notificationID, true);
}

Status MarkUnread(Client& client, const Context& ctx, const std::string& notificationID) {
  return markNotification(client, ctx, notificationID, false);
}

Result<std::string> MarkAllRead(Client& client, const Context& ctx) {
  // outcomeOf reads the message leniently: a reply that is not JSON gives none, not an error.
  PLOVRIN_TRY(auto outcome, client.change(ctx, "PUT", "notifications/read-all"));
  return outcome.Message;
}

Result<std::string> OpenNotification(Client& client, const Context& ctx, const std::string& notificationID) {
  OpenedNotification opened;
  PLOVRIN_CHECK(
      client.Send(ctx, "POST", pathOf({"notifications", notificationID, "open"}), {}, into(opened)));
  return opened.URL.value_or("");
}

// ---- the feed ----

Result<Feed> GetFeed(Client& client, const Context& ctx, int size, const std::string& cursor) {
  return feedAt(client, ctx, "feed", size, cursor);
}

Result<Feed> SpaceFeed(Client& client, const Context& ctx, const std::string& spaceID, int size,
                       const std::string& cursor) {
  return feedAt(client, ctx, pathOf({"spaces", spaceID, "feed"}), size, cursor);
}

// ---- stats, recaps and stories ----

Result<Stats> GetStats(Client& client, const Context& ctx, const std::string& period) {
  Query query;
  if (!period.empty()) query["period"] = {period};
  Stats stats;
  PLOVRIN_CHECK(client.get(ctx, "stats", query, into(stats), {"data", "stats"}));
  return stats;
}

Result<Recap> GetRecap(Client& client, const Context& ctx, int year) {
  return recapAt(client, ctx, recapPath(year));
}

Result<Recap> SharedRecap(Client& client, const Context& ctx, const std::string& username, int year) {
  return recapAt(client, ctx, pathOf({"profiles", username}) + "/" + recapPath(year));
}

Result<Outcome> ShareRecap(Client& client, const Context& ctx, int year, bool shared) {
  return client.change(ctx, "PUT", recapPath(year) + "/share", JSON{{"shared", shared}});
}

Result<std::string> Story(Client& client, const Context& ctx, const std::string& kind,
                          const std::string& subject, const std::string& theme, bool withNote) {
  Query query;
  if (!theme.empty()) query["theme"] = {theme};
  if (withNote) query["note"] = {"1"};
  PLOVRIN_TRY(
      auto response,
      client.Download(ctx, "stories/" + escapePathSegment(kind) + "/" + escapePathSegment(subject), query));
  // Whatever else came (a web page of a proxy, say) would otherwise be saved under a .png name.
  constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
  if (!std::string_view(response.Body).starts_with(kPngSignature)) {
    std::string type = response.Header.get("Content-Type").substr(0, 80);
    if (type.empty()) type = "no content type";
    return errorf("the service sent no PNG image for the story but {} of {}", type,
                  describeBytes(response.Body.size()));
  }
  return std::move(response.Body);
}

}  // namespace plovrin::api
