// Moving a topic out of its space over HTTP: the other members' ratings, notes and tracking were
// given to the space and stay there, so a topic holding any of them is refused alone and left in
// bulk; a move within the space, or of a topic holding only the mover's own, goes as before.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

// The demo's Film Club: sandbox owns it, robin is a member. Club Picks holds Perfect Days (rated
// by both, robin's note and sandbox's reply) and Drive My Car (robin's rating, sandbox's plan).
class SpaceTopicMoves : public ::testing::Test {
 public:
  void SetUp() override {
    club = idNamed(people.get("sandbox", "/v1/spaces").body["data"], "Film Club");
    picks = idNamed(people.get("sandbox", "/v1/spaces/" + club + "/categories").body["data"], "Club Picks");
    films = people.categoryOf("sandbox", "Films");
    JSON topics = people.get("sandbox", "/v1/categories/" + picks + "/topics").body["data"];
    perfectDays = idNamed(topics, "Perfect Days");
    driveMyCar = idNamed(topics, "Drive My Car");
  }

  // A topic of Club Picks that sandbox added and rated; only sandbox's data is on it.
  std::string ownTopic(const std::string& name) {
    Answer added = people.post("sandbox", "/v1/categories/" + picks + "/topics",
                               {{"name", name}, {"rate_now", true}, {"overall_score", 8}});
    EXPECT_EQ(added.status, 201) << added.text;
    return added.body["data"]["id"];
  }

  Answer move(const std::string& topic, const std::string& to) {
    return people.put("sandbox", topicPath(picks, topic, "/move"), {{"category_id", to}});
  }

  std::vector<std::string> namesIn(const std::string& who, const std::string& category) {
    std::vector<std::string> names;
    Answer list = people.get(who, "/v1/categories/" + category + "/topics?sort=name");
    for (const auto& topic : list.body["data"]) names.push_back(topic["name"]);
    return names;
  }

  DemoPeople people;
  std::string club, picks, films, perfectDays, driveMyCar;
};

using Names = std::vector<std::string>;

TEST_F(SpaceTopicMoves, ATopicHoldingAnotherMembersDataStaysInTheSpace) {
  Answer refused = move(perfectDays, films);
  EXPECT_EQ(refused.status, 409) << refused.text;
  EXPECT_EQ(refused.body["message"],
            "Perfect Days holds other members' ratings, notes or tracking; it stays in Club Picks. Copy it "
            "instead.");

  // Nothing moved: robin keeps the topic with her rating, and sandbox's films show none of it.
  Answer robins = people.get("robin", topicPath(picks, perfectDays));
  ASSERT_EQ(robins.status, 200) << robins.text;
  EXPECT_EQ(robins.body["data"]["ratings"][0]["score"], 9);
  EXPECT_EQ(namesIn("sandbox", films), (Names{"Aftersun", "Arrival", "Dune: Part Two", "Past Lives"}));
}

TEST_F(SpaceTopicMoves, EachKindOfAnotherMembersDataKeepsTheTopicIn) {
  struct Case {
    const char* what;
    std::function<Answer(const std::string& topic)> robinDoes;
  } cases[] = {
      {"a rating",
       [&](const std::string& topic) {
         return people.post("robin", topicPath(picks, topic, "/ratings"), {{"overall_score", 7}});
       }},
      {"a rating she put in the trash",
       [&](const std::string& topic) {
         Answer rated = people.post("robin", topicPath(picks, topic, "/ratings"), {{"overall_score", 7}});
         EXPECT_EQ(rated.status, 201) << rated.text;
         std::string rating = rated.body["data"]["id"];
         return people.del("robin", topicPath(picks, topic, "/ratings/" + rating));
       }},
      {"a private note",
       [&](const std::string& topic) {
         return people.post("robin", topicPath(picks, topic, "/notes"),
                            {{"body", "Mine alone."}, {"visibility", "private"}});
       }},
      {"tracking", [&](const std::string& topic) {
         return people.put("robin", topicPath(picks, topic, "/status"), {{"status", "planned"}});
       }}};
  int n = 0;
  for (const auto& c : cases) {
    std::string topic = ownTopic(fmt::format("Late Spring {}", ++n));
    Answer done = c.robinDoes(topic);
    ASSERT_LT(done.status, 300) << c.what << ": " << done.text;
    EXPECT_EQ(move(topic, films).status, 409) << c.what;
    EXPECT_EQ(people.get("robin", topicPath(picks, topic)).status, 200) << c.what;
  }
}

TEST_F(SpaceTopicMoves, OnlyTheMoversOwnDataOrAMoveWithinTheSpaceGoesAsBefore) {
  std::string tokyoStory = ownTopic("Tokyo Story");
  Answer moved = move(tokyoStory, films);
  ASSERT_EQ(moved.status, 200) << moved.text;
  EXPECT_EQ(moved.body["data"]["ratings"][0]["score"], 8);
  EXPECT_EQ(people.get("robin", topicPath(picks, tokyoStory)).status, 404);

  Answer made = people.post("sandbox", "/v1/spaces/" + club + "/categories",
                            {{"name", "Club Classics"}, {"kind", "movie"}, {"visibility", "space_members"}});
  ASSERT_EQ(made.status, 201) << made.text;
  std::string classics = made.body["data"]["id"];
  Answer within = move(perfectDays, classics);
  ASSERT_EQ(within.status, 200) << within.text;
  Answer robins = people.get("robin", topicPath(classics, perfectDays));
  ASSERT_EQ(robins.status, 200) << robins.text;
  EXPECT_EQ(robins.body["data"]["ratings"][0]["score"], 9);
}

TEST_F(SpaceTopicMoves, ABulkMoveLeavesTheTopicsHoldingOthersDataAndMovesTheRest) {
  std::string tokyoStory = ownTopic("Tokyo Story");
  Answer moved = people.post(
      "sandbox", "/v1/categories/" + picks + "/topics/bulk",
      {{"action", "move"}, {"category_id", films}, {"topics", {perfectDays, tokyoStory, driveMyCar}}});
  ASSERT_EQ(moved.status, 200) << moved.text;
  EXPECT_EQ(moved.body["message"], "Moved 1 topic to Films.");
  EXPECT_EQ(moved.body["error"],
            "2 topics left as they were: Perfect Days (it holds other members' ratings, notes or tracking; "
            "copy it instead); Drive My Car (it holds other members' ratings, notes or tracking; copy it "
            "instead).");
  EXPECT_EQ(moved.body["counts"], JSON({{"changed", 1}, {"skipped", 2}}));
  EXPECT_EQ(namesIn("robin", picks), (Names{"Drive My Car", "Perfect Days"}));
  EXPECT_EQ(namesIn("sandbox", films),
            (Names{"Aftersun", "Arrival", "Dune: Part Two", "Past Lives", "Tokyo Story"}));
}

}  // namespace
}  // namespace plovrin::sandbox
