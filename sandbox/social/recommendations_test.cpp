// Recommendations over HTTP: sent to friends with a note, received with a suggested category,
// taken into a category as planned or set aside, what became of those sent, and the refusals.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so each starts from its own DemoPeople and may
// count on the seeded data: Robin's recommendation of Paterson is waiting for the demo user, and
// Robin's inbox is empty.
class Recommendations : public ::testing::Test {
 public:
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  JSON inbox(const std::string& who) {
    Answer answer = people.get(who, "/v1/recommendations");
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body["inbox"];
  }

  DemoPeople people;
};

TEST_F(Recommendations, AFriendTakesOneIntoACategoryAsPlannedAndTheSenderSeesWhatCameOfIt) {
  std::string middlemarch = people.topicOf("sandbox", "Books", "Middlemarch");
  // One name with the @ and one without, to show that both forms are taken.
  Answer sent = people.post("sandbox", "/v1/topics/" + middlemarch + "/recommendations",
                            {{"recipients", {"@robin", "ash"}}, {"note", "Long, and worth it."}});
  ASSERT_EQ(sent.status, 201) << sent.text;
  EXPECT_EQ(sent.body["message"], "Recommended Middlemarch to Robin Vale and Ash Moreno.");

  JSON received = inbox("robin")["recommendations"];
  ASSERT_EQ(received.size(), 1u) << received;
  EXPECT_EQ(received[0]["status"], "pending");
  EXPECT_EQ(received[0]["note"], "Long, and worth it.");
  EXPECT_EQ(received[0]["sender"], JSON({{"name", "Sandbox User"}, {"username", "sandbox"}}));
  EXPECT_EQ(received[0]["topic"]["name"], "Middlemarch");
  EXPECT_EQ(received[0]["topic"]["categoryName"], "Books");
  std::string robinBooks = people.categoryOf("robin", "Books");
  EXPECT_EQ(received[0]["suggestedCategoryId"], robinBooks);  // Robin's own category of books
  // The order is compared too: Club Picks, from the film club's space, comes before Robin's own
  // categories.
  Names destinations = usernamesIn(inbox("robin")["categories"], "name");
  EXPECT_EQ(destinations, Names({"Club Picks", "Films", "Books", "Diary"}));

  std::string id = received[0]["id"];
  Answer taken = people.post("robin", "/v1/recommendations/" + id + "/accept", {{"category", robinBooks}});
  ASSERT_EQ(taken.status, 201) << taken.text;
  const JSON& topic = taken.body["data"]["topic"];
  EXPECT_EQ(topic["name"], "Middlemarch");
  EXPECT_EQ(topic["categoryId"], robinBooks);
  EXPECT_EQ(topic["status"], "planned");
  EXPECT_EQ(topic["rating"], nullptr);
  // Once accepted it leaves the inbox, and a second attempt is refused as answered already.
  EXPECT_EQ(inbox("robin")["recommendations"], JSON::array());
  EXPECT_EQ(people.post("robin", "/v1/recommendations/" + id + "/accept", {{"category", robinBooks}}).status,
            422);

  // Fetches the inbox anew at each call, so the same expression can show the outcome before and
  // after Robin rates the topic.
  auto outcomes = [&] {
    std::map<std::string, std::pair<std::string, JSON>> byRecipient;
    JSON sent = inbox("sandbox")["sent"];
    for (const auto& s : sent) {
      byRecipient[s["recipient"]["username"]] = {s["outcome"], s["score"]};
    }
    return byRecipient;
  };
  EXPECT_EQ(outcomes()["robin"], std::make_pair(std::string("accepted"), JSON(nullptr)));
  // Each recipient has a recommendation of their own, so Robin's answer leaves Ash's pending.
  EXPECT_EQ(outcomes()["ash"], std::make_pair(std::string("pending"), JSON(nullptr)));
  // Robin rates it in Books, seen by everyone: the sender sees the score.
  ASSERT_EQ(
      people.post("robin", topicPath(robinBooks, topic["id"], "/ratings"), {{"overall_score", 3.5}}).status,
      201);
  // Nothing wrote to the recommendation in between: the rating alone turns "accepted" into
  // "rated".
  EXPECT_EQ(outcomes()["robin"], std::make_pair(std::string("rated"), JSON(3.5)));
}

TEST_F(Recommendations, TakingOneThatIsThereAlreadyPlansTheTopicThereWithoutACopy) {
  // The demo user has Dune: Part Two planned in Films already; Paterson is new.
  JSON received = inbox("sandbox")["recommendations"];
  // Exactly one is seeded, which is why index 0 can be read below.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["topic"]["name"], "Paterson");
  std::string films = people.categoryOf("sandbox", "Films");
  EXPECT_EQ(received[0]["suggestedCategoryId"], films);
  Answer taken =
      people.post("sandbox", "/v1/recommendations/" + received[0]["id"].get<std::string>() + "/accept",
                  {{"category", films}});
  ASSERT_EQ(taken.status, 201) << taken.text;
  std::string paterson = taken.body["data"]["topic"]["id"];

  std::string dune = people.topicOf("robin", "Films", "Dune: Part Two");
  // JSON::array is spelled out because a single string in braces may be taken as the string itself
  // and not as a list of one.
  ASSERT_EQ(people
                .post("robin", "/v1/topics/" + dune + "/recommendations",
                      {{"recipients", JSON::array({"sandbox"})}})
                .status,
            201);
  // Paterson has been accepted and is no longer listed, so the first entry is now Dune: Part Two.
  std::string again = inbox("sandbox")["recommendations"][0]["id"];
  taken = people.post("sandbox", "/v1/recommendations/" + again + "/accept", {{"category", films}});
  ASSERT_EQ(taken.status, 201) << taken.text;
  // The answer carries the topic that was in Films before, not a new one.
  EXPECT_EQ(taken.body["data"]["topic"]["id"], people.topicOf("sandbox", "Films", "Dune: Part Two"));
  JSON topics = people.get("sandbox", "/v1/categories/" + films + "/topics?per_page=100").body["data"];
  // Four were there before and Paterson makes five; a copy of Dune: Part Two would make six.
  EXPECT_EQ(topics.size(), 5u);  // Past Lives, Arrival, Dune: Part Two, Aftersun and Paterson
  EXPECT_EQ(idNamed(topics, "Paterson"), paterson);
}

TEST_F(Recommendations, DismissingSetsOneAside) {
  std::string id = inbox("sandbox")["recommendations"][0]["id"];
  Answer dismissed = people.post("sandbox", "/v1/recommendations/" + id + "/dismiss");
  ASSERT_EQ(dismissed.status, 200) << dismissed.text;
  EXPECT_EQ(dismissed.body["message"], "Set Paterson aside.");
  EXPECT_EQ(inbox("sandbox")["recommendations"], JSON::array());
  // The same recommendation from the sender's side, where it stays listed after it was set aside.
  EXPECT_EQ(inbox("robin")["sent"][0]["outcome"], "dismissed");
  EXPECT_EQ(people.post("sandbox", "/v1/recommendations/" + id + "/dismiss").status, 422);
}

TEST_F(Recommendations, OnlyFriendsReceiveThemAndOnlyTheRecipientAnswers) {
  std::string arrival = "/v1/topics/" + people.topicOf("sandbox", "Films", "Arrival") + "/recommendations";
  std::string diary = "/v1/topics/" + people.topicOf("robin", "Diary", "Moving house") + "/recommendations";
  std::string received = inbox("sandbox")["recommendations"][0]["id"];
  std::string accept = "/v1/recommendations/" + received + "/accept";
  // Kit offers a category of their own, so the 404 for Kit comes from the recommendation and not
  // from the category. Offered by the demo user, the same category is what gets refused.
  std::string kitFilms = people.categoryOf("kit", "Films");
  // With "robin" and "nobody" the friend at index 0 is fine, yet the whole request fails on
  // "recipients.1". The note of 1001 letters is one over the limit.
  struct Case {
    const char* who;
    std::string path;
    JSON body;
    int status;
    const char* field;  // the field named in the refusal, if any
  } cases[] = {
      {"sandbox", arrival, {{"recipients", JSON::array({"kit"})}}, 422, "recipients.0"},
      {"sandbox", arrival, {{"recipients", {"robin", "nobody"}}}, 422, "recipients.1"},
      {"sandbox", arrival, {{"recipients", JSON::array()}}, 422, "recipients"},
      {"sandbox",
       arrival,
       {{"recipients", JSON::array({"robin"})}, {"note", std::string(1001, 'x')}},
       422,
       "note"},
      {"sandbox", diary, {{"recipients", JSON::array({"robin"})}}, 404, ""},
      {"sandbox", "/v1/topics/nothing/recommendations", {{"recipients", JSON::array({"robin"})}}, 404, ""},
      {"kit", accept, {{"category", kitFilms}}, 404, ""},
      {"sandbox", accept, JSON::object(), 422, "category"},
      {"sandbox", accept, {{"category", kitFilms}}, 422, "category"},
      {"sandbox", "/v1/recommendations/nothing/dismiss", JSON::object(), 404, ""},
  };
  for (const auto& c : cases) {
    Answer answer = people.post(c.who, c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body << ": " << answer.text;
    // An empty string means that no field is expected, as with the 404s. The first character is
    // read, so a case must give "" and not a null pointer.
    if (*c.field) {
      EXPECT_TRUE(answer.body["errors"].contains(c.field)) << answer.text;
    }
  }
  // Robin was a valid recipient in several refused requests and still received nothing. The demo
  // user's recommendation is still pending after the refused attempts to accept it.
  EXPECT_EQ(inbox("robin")["recommendations"], JSON::array());
  EXPECT_EQ(inbox("sandbox")["recommendations"].size(), 1u);
}

}  // namespace
}  // namespace plovrin::sandbox
