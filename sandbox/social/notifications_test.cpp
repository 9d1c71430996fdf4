// Notifications over HTTP: made by the events that concern someone, listed newest first by
// page with the unread count, marked read and unread, all read, opened to the address they
// point at; and nobody else's are reachable.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

// GoogleTest builds the fixture anew for each test, so what one test marks or sends goes through
// its own DemoPeople.
class Notifications : public ::testing::Test {
 public:
  // Gives null when the list is empty, so a check on a field then fails as a comparison instead of
  // reading past the end.
  JSON newest(const std::string& who) {
    Answer answer = people.get(who, "/v1/notifications");
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body["data"].empty() ? JSON() : answer.body["data"][0];
  }

  int unread(const std::string& who) { return people.get(who, "/v1/notifications").body["unreadCount"]; }

  DemoPeople people;
};

// Each case lets one person act and then looks at the list of the person told: the new entry, its
// wording, the unread count and the address it opens.
TEST_F(Notifications, EachEventTellsThePersonItConcerns) {
  // The ids are looked up first because the paths of two cases are built from them.
  std::string hades = people.topicOf("sandbox", "Games", "Hades");
  std::string paterson = people.ratingOf("robin", "Films", "Paterson");
  struct Case {
    const char* who;
    const char* method;
    std::string path;
    JSON body;
    const char* told;
    const char* type;
    const char* title;
    const char* message;
    const char* points;  // the address the notification opens, after the host
  } cases[] = {
      {"kit",
       "POST",
       "/v1/friends/sandbox/request",
       {},
       "sandbox",
       "friend_request",
       "Friend request",
       "Kit Lindqvist (@kit) wants to be your friend.",
       "/@kit"},
      {"sandbox",
       "POST",
       "/v1/friends/jules/accept",
       {},
       "jules",
       "friend_accepted",
       "Friend request accepted",
       "Sandbox User (@sandbox) accepted your friend request.",
       "/@sandbox"},
      {"sandbox",
       "POST",
       "/v1/topics/" + hades + "/recommendations",
       {{"recipients", JSON::array({"ash"})}},
       "ash",
       "recommendation",
       "New recommendation",
       "Sandbox User recommends Hades.",
       "/recommendations"},
      {"sandbox",
       "PUT",
       "/v1/reactions/ratings/" + paterson,
       {{"reaction", "curious"}},
       "robin",
       "reaction",
       "New reaction",
       "Sandbox User reacted curious to your rating of Paterson.",
       "/@sandbox"},
  };
  // Opening the notification at the end of a round brings the unread count back to where it was,
  // so the cases don't depend on each other's counts.
  for (const auto& c : cases) {
    int before = unread(c.told);
    // A body written as {} in the table is a null JSON value; it is sent as an empty object.
    Answer answer = people.send(c.who, c.method, c.path, c.body.is_null() ? JSON::object() : c.body);
    ASSERT_LT(answer.status, 300) << c.path << ": " << answer.text;
    JSON told = newest(c.told);
    EXPECT_EQ(told["type"], c.type);
    EXPECT_EQ(told["title"], c.title);
    EXPECT_EQ(told["message"], c.message);
    EXPECT_EQ(told["read"], false);
    EXPECT_EQ(unread(c.told), before + 1) << c.path;
    Answer opened = people.post(c.told, "/v1/notifications/" + told["id"].get<std::string>() + "/open");
    EXPECT_EQ(opened.body["url"], people.sandbox.baseURL() + c.points);
    EXPECT_EQ(unread(c.told), before) << "opening marks it read";
  }
}

// Compares totals rather than unread counts, so that even an entry already marked read would show.
TEST_F(Notifications, NoOneIsToldOfTheirOwnDoings) {
  int before = people.get("sandbox", "/v1/notifications").body["pagination"]["total"];
  std::string own = people.ratingOf("sandbox", "Films", "Arrival");
  ASSERT_EQ(people.put("sandbox", "/v1/reactions/ratings/" + own, {{"reaction", "love"}}).status, 200);
  // The repeated request succeeds, but Noor must still have only the one notification from the
  // first.
  ASSERT_EQ(people.post("sandbox", "/v1/friends/noor/request").status, 200);  // asked already
  EXPECT_EQ(people.get("sandbox", "/v1/notifications").body["pagination"]["total"], before);
  EXPECT_EQ(people.get("noor", "/v1/notifications").body["pagination"]["total"], 1);
}

// Starts from six seeded entries of which the oldest is read, so 5 are unread. The steps build on
// each other: one entry is marked read (4) and unread again (5), then all are marked read (0).
TEST_F(Notifications, TheListPagesNewestFirstAndCountsTheUnread) {
  // The demo user's: Robin accepted (read), Ash asked, Robin reacted, Jules asked, Robin
  // recommended, Ash reacted.
  Answer all = people.get("sandbox", "/v1/notifications");
  ASSERT_EQ(all.status, 200) << all.text;
  EXPECT_EQ(all.body["unreadCount"], 5);
  EXPECT_EQ(all.body["pagination"],
            JSON({{"currentPage", 1}, {"lastPage", 1}, {"perPage", 20}, {"total", 6}}));
  // The helper collects the field it is given, here the type rather than the username.
  Names titles = usernamesIn(all.body["data"], "type");
  EXPECT_EQ(titles, Names({"reaction", "recommendation", "friend_request", "reaction", "friend_request",
                           "friend_accepted"}));
  EXPECT_EQ(all.body["data"][5]["read"], true);
  // The times are text in one fixed ISO form, so comparing the strings compares the times. Equal
  // times are allowed.
  for (size_t i = 1; i < all.body["data"].size(); ++i) {
    EXPECT_GE(all.body["data"][i - 1]["createdAt"].get<std::string>(),
              all.body["data"][i]["createdAt"].get<std::string>());
  }

  // Six entries at 4 per page make two pages, the second with 2 entries. Its last one is the sixth
  // of the whole list, index 5.
  Answer second = people.get("sandbox", "/v1/notifications?page=2&per_page=4");
  EXPECT_EQ(second.body["data"].size(), 2u);
  EXPECT_EQ(second.body["pagination"]["lastPage"], 2);
  EXPECT_EQ(second.body["data"][1]["id"], all.body["data"][5]["id"]);
  // With the filter the total counts only what matches: 5, not 6.
  Answer unreadOnly = people.get("sandbox", "/v1/notifications?unread=1");
  EXPECT_EQ(unreadOnly.body["data"].size(), 5u);
  EXPECT_EQ(unreadOnly.body["pagination"]["total"], 5);

  std::string first = all.body["data"][0]["id"];
  ASSERT_EQ(people.put("sandbox", "/v1/notifications/" + first, {{"read", true}}).status, 200);
  EXPECT_EQ(unread("sandbox"), 4);
  EXPECT_EQ(newest("sandbox")["read"], true);
  ASSERT_EQ(people.put("sandbox", "/v1/notifications/" + first, {{"read", false}}).status, 200);
  EXPECT_EQ(unread("sandbox"), 5);

  Answer readAll = people.put("sandbox", "/v1/notifications/read-all");
  ASSERT_EQ(readAll.status, 200) << readAll.text;
  EXPECT_EQ(readAll.body["message"], "Marked 5 notifications read.");
  EXPECT_EQ(unread("sandbox"), 0);
  EXPECT_EQ(people.get("sandbox", "/v1/notifications?unread=1").body["data"], JSON::array());
}

// Another user's notification must look the same as one that doesn't exist, so both expect 404. A
// mark without a usable true or false is refused with 422.
TEST_F(Notifications, SomeoneElsesAreMissingAndAMarkMustSayReadOrNot) {
  std::string theirs = newest("sandbox")["id"];
  EXPECT_EQ(people.put("robin", "/v1/notifications/" + theirs, {{"read", true}}).status, 404);
  EXPECT_EQ(people.post("robin", "/v1/notifications/" + theirs + "/open").status, 404);
  EXPECT_EQ(people.put("sandbox", "/v1/notifications/nothing", {{"read", true}}).status, 404);
  EXPECT_EQ(people.put("sandbox", "/v1/notifications/" + theirs, {{"read", "maybe"}}).status, 422);
  EXPECT_EQ(people.put("sandbox", "/v1/notifications/" + theirs, JSON::object()).status, 422);
  EXPECT_EQ(people.get("sandbox", "/v1/notifications?per_page=0").status, 422);
  // Still 5: none of the refused requests marked anything.
  EXPECT_EQ(unread("sandbox"), 5);
  // The first call clears whatever Robin has unread, so the second is sure to report 0. Neither
  // may touch the demo user's entries, as the last count confirms.
  ASSERT_EQ(people.put("robin", "/v1/notifications/read-all").status, 200);
  EXPECT_EQ(people.put("robin", "/v1/notifications/read-all").body["message"],
            "Marked 0 notifications read.");
  EXPECT_EQ(unread("sandbox"), 5);
}

}  // namespace
}  // namespace plovrin::sandbox
