// Reactions over HTTP: one's own reaction added, swapped and taken back, the summary of
// counts, who is named and who only counted, reactions on notes, the subjects one may not see,
// and planning the topic of someone's rating onto one's own list.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

class Reactions : public ::testing::Test {
 public:
  DemoPeople people;
};

TEST_F(Reactions, OnesOwnReactionIsAddedSwappedAndTakenBack) {
  // The demo user's Aftersun, in Films that friends see.
  std::string path = "/v1/reactions/ratings/" + people.ratingOf("sandbox", "Films", "Aftersun");
  struct Step {
    const char* who;
    const char* method;
    const char* reaction;
    JSON counts;
    int total;
    JSON mine;
  } steps[] = {
      {"robin", "PUT", "love", {{"love", 1}}, 1, "love"},
      {"robin", "PUT", "funny", {{"funny", 1}}, 1, "funny"},
      {"ash", "PUT", "agree", {{"agree", 1}, {"funny", 1}}, 2, "agree"},
      {"ash", "PUT", "agree", {{"agree", 1}, {"funny", 1}}, 2, "agree"},
      {"robin", "DELETE", "", {{"agree", 1}}, 1, nullptr},
  };
  for (const auto& step : steps) {
    Answer answer = people.send(step.who, step.method, path, {{"reaction", step.reaction}});
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["data"]["counts"], step.counts) << step.who << " " << step.reaction;
    EXPECT_EQ(answer.body["data"]["total"], step.total);
    EXPECT_EQ(answer.body["data"]["mine"], step.mine);
  }
  JSON listed = people.get("sandbox", path).body["data"];
  EXPECT_EQ(listed["people"],
            JSON::array({{{"name", "Ash Moreno"}, {"username", "ash"}, {"reaction", "agree"}}}));
  EXPECT_EQ(listed["hiddenCount"], 0);

  // A reaction tells the owner once per change: love, funny and agree, not the repeat.
  JSON notes = people.get("sandbox", "/v1/notifications?per_page=100").body["data"];
  Names aboutAftersun;
  for (const auto& n : notes) {
    std::string message = n["message"];
    if (message.find("Aftersun") != std::string::npos) aboutAftersun.push_back(message);
  }
  EXPECT_EQ(aboutAftersun, Names({"Ash Moreno reacted agree to your rating of Aftersun.",
                                  "Robin Vale reacted funny to your rating of Aftersun.",
                                  "Robin Vale reacted love to your rating of Aftersun."}));
}

TEST_F(Reactions, PeopleTheReaderDoesNotKnowAreOnlyCounted) {
  // The demo user's Piranesi, in Books that everyone sees: Jules knows neither Robin nor Kit.
  std::string path = "/v1/reactions/ratings/" + people.ratingOf("sandbox", "Books", "Piranesi");
  for (const char* who : {"robin", "kit", "jules"})
    ASSERT_EQ(people.put(who, path, {{"reaction", "curious"}}).status, 200);
  JSON seenByJules = people.get("jules", path).body["data"];
  EXPECT_EQ(usernamesIn(seenByJules["people"]), Names({"jules"}));
  EXPECT_EQ(seenByJules["hiddenCount"], 2);
  JSON seenByRobin = people.get("robin", path).body["data"];
  EXPECT_EQ(usernamesIn(seenByRobin["people"]), Names({"robin", "kit"}));  // Kit is Robin's friend
  EXPECT_EQ(seenByRobin["hiddenCount"], 1);
}

TEST_F(Reactions, NotesTakeReactionsToo) {
  // Robin's note on Perfect Days, in the film club, reaches the demo user through the space's feed.
  std::string club = people.get("sandbox", "/v1/spaces").body["data"][0]["id"];
  std::string note;
  JSON feed = people.get("sandbox", "/v1/spaces/" + club + "/feed?per_page=100").body["data"];
  for (const auto& entry : feed) {
    if (entry["type"] == "note" && entry["user"]["username"] == "robin") note = entry["id"];
  }
  ASSERT_FALSE(note.empty());
  Answer answer = people.put("sandbox", "/v1/reactions/notes/" + note, {{"reaction", "love"}});
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["data"]["counts"], JSON({{"love", 1}}));
  JSON robinsNews = people.get("robin", "/v1/notifications").body["data"];
  EXPECT_EQ(robinsNews[0]["message"], "Sandbox User reacted love to your note on Perfect Days.");
  // Kit is in no space with Robin: the note is not there for Kit.
  EXPECT_EQ(people.put("kit", "/v1/reactions/notes/" + note, {{"reaction", "love"}}).status, 404);
}

TEST_F(Reactions, ASubjectOneCannotSeeIsMissing) {
  std::string diary = people.ratingOf("robin", "Diary", "Moving house");
  std::string games = people.ratingOf("sandbox", "Games", "Hades");
  std::string films = people.ratingOf("sandbox", "Films", "Arrival");
  struct Case {
    const char* who;
    std::string path;
    JSON body;
    int status;
  } cases[] = {
      {"sandbox", "/v1/reactions/ratings/" + diary, {{"reaction", "love"}}, 404},  // private
      {"ash", "/v1/reactions/ratings/" + games, {{"reaction", "love"}}, 404},      // private, even to friends
      {"jules", "/v1/reactions/ratings/" + films, {{"reaction", "love"}}, 404},    // for friends only
      {"sandbox", "/v1/reactions/ratings/nothing", {{"reaction", "love"}}, 404},
      {"sandbox", "/v1/reactions/likes/" + films, {{"reaction", "love"}}, 404},
      {"robin", "/v1/reactions/ratings/" + films, {{"reaction", "meh"}}, 422},
      {"robin", "/v1/reactions/ratings/" + films, JSON::object(), 422},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(people.put(c.who, c.path, c.body).status, c.status) << c.who << " " << c.path << " " << c.body;
    EXPECT_EQ(people.get(c.who, c.path).status, c.status == 422 ? 200 : 404) << c.who << " " << c.path;
  }
  // The refusals left nothing behind: only the seeded reaction of Robin.
  EXPECT_EQ(people.get("sandbox", "/v1/reactions/ratings/" + films).body["data"]["people"].size(), 1u);
}

TEST_F(Reactions, PlanningFromARatingPutsItsTopicOnOnesListOnce) {
  std::string paterson = people.ratingOf("robin", "Films", "Paterson");
  std::string plan = "/v1/reactions/ratings/" + paterson + "/plan";
  // No category named: the demo user's own category of films.
  Answer planned = people.post("sandbox", plan);
  ASSERT_EQ(planned.status, 201) << planned.text;
  const JSON& topic = planned.body["data"]["topic"];
  EXPECT_EQ(topic["name"], "Paterson");
  EXPECT_EQ(topic["categoryId"], people.categoryOf("sandbox", "Films"));
  EXPECT_EQ(planned.body["data"]["message"], planned.body["message"]);
  Answer shown = people.get("sandbox", topicPath(topic["categoryId"], topic["id"]));
  EXPECT_EQ(shown.body["data"]["tracking"]["status"], "planned") << shown.text;
  EXPECT_EQ(shown.body["data"]["description"], "A bus driver writes poems.");
  // Again: the same topic, not a copy.
  EXPECT_EQ(people.post("sandbox", plan).body["data"]["topic"]["id"], topic["id"]);

  // Into the category named; and Kit, with no books of their own, gets a new private category.
  std::string space = people.get("sandbox", "/v1/spaces").body["data"][0]["id"];
  std::string club =
      idNamed(people.get("sandbox", "/v1/spaces/" + space + "/categories").body["data"], "Club Picks");
  EXPECT_EQ(people.post("sandbox", plan, {{"category", club}}).body["data"]["topic"]["categoryId"], club);
  Answer kits =
      people.post("kit", "/v1/reactions/ratings/" + people.ratingOf("robin", "Books", "Piranesi") + "/plan");
  ASSERT_EQ(kits.status, 201) << kits.text;
  EXPECT_EQ(kits.body["data"]["topic"]["categoryName"], "Books");
  JSON kitsBooks =
      people.get("kit", "/v1/categories/" + kits.body["data"]["topic"]["categoryId"].get<std::string>()).body;
  EXPECT_EQ(kitsBooks["data"]["visibility"], "private");
  EXPECT_EQ(kitsBooks["data"]["kind"], "book");

  EXPECT_EQ(people.post("robin", plan).status, 422);                               // one's own
  EXPECT_EQ(people.post("jules", plan).status, 404);                               // not seen
  EXPECT_EQ(people.post("sandbox", plan, {{"category", "nothing"}}).status, 422);  // no such category
  EXPECT_EQ(people.post("sandbox", "/v1/reactions/ratings/nothing/plan").status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
