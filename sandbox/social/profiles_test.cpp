// Profiles and taste comparisons over HTTP: what each viewer may see of someone's library
// (everyone, friends, private), the counts, and comparisons that match things by name and kind
// on any scale.
#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

class Profiles : public ::testing::Test {
 public:
  DemoPeople people;
};

TEST_F(Profiles, AProfileShowsEachViewerWhatTheyMaySee) {
  // Robin's Films are for friends, Books for everyone, the Diary for Robin alone.
  struct Case {
    const char* viewer;
    Names categories;
    int ratings;
    bool own;
    JSON connection;
  } cases[] = {
      {"sandbox", {"Films", "Books"}, 6, false, "friends"},
      {"kit", {"Films", "Books"}, 6, false, "friends"},
      {"jules", {"Books"}, 1, false, "none"},
      {"robin", {"Films", "Books"}, 6, true, nullptr},  // one's own profile shows what friends see
  };
  for (const auto& c : cases) {
    Answer answer = people.get(c.viewer, "/v1/profiles/@robin");
    ASSERT_EQ(answer.status, 200) << answer.text;
    const JSON& profile = answer.body["profile"];
    EXPECT_EQ(usernamesIn(profile["publicCategories"], "name"), c.categories) << c.viewer;
    EXPECT_EQ(profile["stats"]["ratings"], c.ratings) << c.viewer;
    EXPECT_EQ(profile["stats"]["categories"], c.categories.size()) << c.viewer;
    EXPECT_EQ(profile["recentRatings"].size(), static_cast<size_t>(c.ratings)) << c.viewer;
    EXPECT_EQ(profile["isOwnProfile"], c.own) << c.viewer;
    EXPECT_EQ(profile["canCompareTaste"], !c.own) << c.viewer;
    EXPECT_EQ(profile["connectionStatus"], c.connection) << c.viewer;
    EXPECT_EQ(profile["user"]["name"], "Robin Vale");
    EXPECT_EQ(profile["user"]["bio"], "Films, books, and the odd long walk.");
    EXPECT_EQ(answer.text.find("Moving house"), std::string::npos) << c.viewer << " sees the diary";
  }
}

TEST_F(Profiles, RecentRatingsComeNewestFirstAndTheShowcaseBestFirst) {
  const JSON profile = people.get("jules", "/v1/profiles/sandbox").body["profile"];
  // Jules is no friend: only the demo user's Books, seen by everyone.
  EXPECT_EQ(usernamesIn(profile["publicCategories"], "name"), Names({"Books"}));
  EXPECT_EQ(profile["stats"]["topics"], 3);
  EXPECT_EQ(profile["connectionStatus"], "request_sent");
  EXPECT_EQ(usernamesIn(profile["recentRatings"], "topic"), Names({"Piranesi", "The Left Hand of Darkness"}));
  const JSON& piranesi = profile["recentRatings"][0];
  EXPECT_EQ(piranesi["category"], "Books");
  EXPECT_EQ(piranesi["score"], 4.5);
  EXPECT_EQ(piranesi["scaleMax"], 5);
  EXPECT_TRUE(piranesi["experiencedAt"].is_string());
  EXPECT_EQ(usernamesIn(profile["showcase"], "topic"), Names({"The Left Hand of Darkness", "Piranesi"}));

  EXPECT_EQ(people.get("jules", "/v1/profiles/nobody").status, 404);
}

// Jules rates into a private category of films out of 100 and a series category; Kit's films
// (1-10, seen by everyone) are Arrival 9, Past Lives 8 and Perfect Days 10.
TEST_F(Profiles, AComparisonMatchesThingsByNameAndKindOnAnyScale) {
  people.sandbox.token = people.sandbox.signIn("jules").access;
  std::string films = createCategory(people.sandbox, {{"name", "Films"},
                                                      {"kind", "movie"},
                                                      {"rating_scale_min", 0},
                                                      {"rating_scale", 100},
                                                      {"visibility", "private"}})["id"];
  std::string series =
      createCategory(people.sandbox, {{"name", "Series"}, {"kind", "tv"}, {"visibility", "private"}})["id"];
  struct Rated {
    std::string category;
    const char* name;
    int score;
  } rated[] = {{films, "ARRIVAL", 90}, {films, "Past Lives", 20}, {series, "Perfect Days", 10}};
  for (const auto& r : rated) {
    addTopic(people.sandbox, r.category, {{"name", r.name}, {"rate_now", true}, {"overall_score", r.score}});
  }

  Answer answer = people.get("jules", "/v1/profiles/kit/compare");
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["person"], JSON({{"name", "Kit Lindqvist"}, {"username", "kit"}}));
  const JSON& comparison = answer.body["comparison"];
  EXPECT_EQ(comparison["overlap"], 2);  // Arrival (9 and 9), Past Lives (2 and 8); the series is not the film
  EXPECT_EQ(comparison["agreement"], 70);
  EXPECT_EQ(comparison["reliable"], false);
  EXPECT_EQ(usernamesIn(comparison["agreements"], "name"), Names({"ARRIVAL"}));
  EXPECT_EQ(comparison["disagreements"][0], JSON({{"name", "Past Lives"},
                                                  {"kind", "movie"},
                                                  {"topicId", comparison["disagreements"][0]["topicId"]},
                                                  {"yourScore", 2},
                                                  {"theirScore", 8}}));
  EXPECT_EQ(usernamesIn(comparison["theyLoved"], "name"), Names({"Perfect Days"}));
  EXPECT_EQ(comparison["theyLoved"][0]["score"], 10);
  EXPECT_EQ(comparison["kinds"], JSON::array({{{"kind", "movie"}, {"overlap", 2}, {"agreement", 70}}}));

  // Kit sees none of Jules's private ratings: only the book, 4 of 5, which Kit has not rated.
  JSON back = people.get("kit", "/v1/profiles/jules/compare").body["comparison"];
  EXPECT_EQ(back["overlap"], 0);
  EXPECT_EQ(back["agreement"], nullptr);
  EXPECT_EQ(usernamesIn(back["theyLoved"], "name"), Names({"Piranesi"}));
}

TEST_F(Profiles, OneComparesOnlyWithSomeoneElse) {
  EXPECT_EQ(people.get("sandbox", "/v1/profiles/sandbox/compare").status, 422);
  EXPECT_EQ(people.get("sandbox", "/v1/profiles/nobody/compare").status, 404);
  JSON robin = people.get("sandbox", "/v1/profiles/robin/compare").body["comparison"];
  EXPECT_EQ(robin["reliable"], true);
  EXPECT_EQ(usernamesIn(robin["disagreements"], "name"), Names({"Aftersun"}));
  // Robin loved Dune: Part Two, which the demo user has only planned, and Paterson.
  Names loved = usernamesIn(robin["theyLoved"], "name");
  EXPECT_NE(std::find(loved.begin(), loved.end(), "Dune: Part Two"), loved.end());
  EXPECT_NE(std::find(loved.begin(), loved.end(), "Paterson"), loved.end());
}

}  // namespace
}  // namespace plovrin::sandbox
