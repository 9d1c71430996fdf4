// The activity feed over HTTP: cursor pages without repeats or gaps, what each reader may see
// of friends' and spaces' activity, and a space's feed for its members only.
#include <gtest/gtest.h>

#include <set>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

class Feed : public ::testing::Test {
 public:
  // Every entry of the feed at `path`, following the cursors `perPage` at a time.
  JSON everything(const std::string& who, const std::string& path, int perPage = 100) {
    JSON entries = JSON::array();
    std::string cursor;
    for (int pages = 0; pages < 100; ++pages) {
      Answer page = people.get(
          who, path + "?per_page=" + std::to_string(perPage) + (cursor.empty() ? "" : "&cursor=" + cursor));
      EXPECT_EQ(page.status, 200) << page.text;
      for (const auto& entry : page.body["data"]) entries.push_back(entry);
      const JSON& next = page.body["meta"]["nextCursor"];
      if (next.is_null()) return entries;
      EXPECT_EQ(page.body["data"].size(), static_cast<size_t>(perPage));
      cursor = next;
    }
    ADD_FAILURE() << "the cursors never end";
    return entries;
  }

  // Who did what, as "username:type:topic", for the whole feed.
  std::set<std::string> deeds(const std::string& who, const std::string& path = "/v1/feed") {
    std::set<std::string> found;
    for (const auto& entry : everything(who, path)) {
      found.insert(entry["user"]["username"].get<std::string>() + ":" + entry["type"].get<std::string>() +
                   ":" + entry["topic"]["name"].get<std::string>());
    }
    return found;
  }

  DemoPeople people;
};

TEST_F(Feed, CursorPagesGoThroughEveryEntryOnceNewestFirst) {
  JSON whole = everything("sandbox", "/v1/feed");
  ASSERT_GT(whole.size(), 20u);
  for (int perPage : {1, 3, 7}) {
    EXPECT_EQ(everything("sandbox", "/v1/feed", perPage), whole) << perPage;
  }
  for (size_t i = 1; i < whole.size(); ++i) {
    EXPECT_GE(whole[i - 1]["occurredAt"].get<std::string>(), whole[i]["occurredAt"].get<std::string>()) << i;
  }
  Answer first = people.get("sandbox", "/v1/feed");
  EXPECT_EQ(first.body["data"].size(), 20u);
  EXPECT_TRUE(first.body["meta"]["nextCursor"].is_string());
  EXPECT_EQ(people.get("sandbox", "/v1/feed?cursor=nonsense").status, 422);
  EXPECT_EQ(people.get("sandbox", "/v1/feed?per_page=101").status, 422);
}

TEST_F(Feed, EntriesSayWhatHappenedInWords) {
  JSON whole = everything("sandbox", "/v1/feed");
  auto entryAbout = [&](const std::string& user, const std::string& type, const std::string& topic) {
    for (const auto& entry : whole) {
      if (entry["user"]["username"] == user && entry["type"] == type && entry["topic"]["name"] == topic)
        return entry;
    }
    ADD_FAILURE() << user << " " << type << " " << topic;
    return JSON();
  };
  JSON dune = entryAbout("robin", "rating", "Dune: Part Two");
  EXPECT_EQ(dune["message"], "Robin Vale rated Dune: Part Two 9/10 in Films.");
  EXPECT_EQ(dune["score"], 9);
  EXPECT_EQ(dune["id"], people.ratingOf("robin", "Films", "Dune: Part Two"));  // a rating's id, for reactions
  EXPECT_EQ(entryAbout("sandbox", "status", "Middlemarch")["message"], "You started Middlemarch.");
  EXPECT_EQ(entryAbout("robin", "note", "Perfect Days")["message"],
            "Robin Vale wrote on Perfect Days: The cassette tapes! I want every one of them.");
  EXPECT_EQ(entryAbout("ash", "rating", "Arrival")["message"], "Ash Moreno rated Arrival 90/100 in Movies.");
  EXPECT_EQ(
      entryAbout("robin", "note", "Paterson")["message"],
      "Robin Vale wrote on Paterson: Every poem starts from something on the table. Watch for the matches.");
}

TEST_F(Feed, EachReaderSeesOnlyWhatTheyMay) {
  struct Case {
    const char* reader;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      // Friends' ratings for friends and for everyone, the club's activity; never a private category.
      {"sandbox",
       {"robin:rating:Dune: Part Two", "ash:rating:Hades", "robin:note:Perfect Days", "sandbox:rating:Hades"},
       {"robin:rating:Moving house", "kit:rating:Arrival", "jules:rating:Piranesi"}},
      // Not the demo user's friend, nor in the club: only friends' activity.
      {"kit",
       {"robin:rating:Dune: Part Two", "ash:rating:Hades", "kit:rating:Perfect Days"},
       {"sandbox:rating:Arrival", "sandbox:rating:Piranesi", "robin:note:Perfect Days",
        "robin:rating:Moving house"}},
      // Nobody's friend: only one's own.
      {"jules", {"jules:rating:Piranesi"}, {"sandbox:rating:Piranesi", "robin:rating:Piranesi"}},
  };
  for (const auto& c : cases) {
    auto seen = deeds(c.reader);
    for (const auto& deed : c.present) EXPECT_TRUE(seen.count(deed)) << c.reader << " misses " << deed;
    for (const auto& deed : c.absent) EXPECT_FALSE(seen.count(deed)) << c.reader << " sees " << deed;
  }

  // Friends now: Jules sees the demo user's films (for friends) and books, but not the private games.
  ASSERT_EQ(people.post("sandbox", "/v1/friends/jules/accept").status, 200);
  auto seen = deeds("jules");
  EXPECT_TRUE(seen.count("sandbox:rating:Arrival"));
  EXPECT_TRUE(seen.count("sandbox:rating:Piranesi"));
  EXPECT_FALSE(seen.count("sandbox:rating:Hades"));
  EXPECT_FALSE(seen.count("sandbox:status:Elden Ring"));
}

TEST_F(Feed, ASpaceFeedHoldsTheSpacesActivityForItsMembers) {
  std::string club = people.get("sandbox", "/v1/spaces").body["data"][0]["id"];
  std::string path = "/v1/spaces/" + club + "/feed";
  auto seen = deeds("robin", path);
  EXPECT_EQ(seen, std::set<std::string>({"robin:rating:Perfect Days", "robin:rating:Drive My Car",
                                         "robin:note:Perfect Days", "sandbox:rating:Perfect Days",
                                         "sandbox:status:Drive My Car"}));
  EXPECT_EQ(deeds("sandbox", path).count("sandbox:note:Perfect Days"),
            1u);  // the demo user's own private note
  EXPECT_EQ(people.get("kit", path).status, 404);
  EXPECT_EQ(people.get("sandbox", "/v1/spaces/nothing/feed").status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
