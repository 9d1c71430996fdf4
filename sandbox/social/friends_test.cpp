// Friends over HTTP: the friends page with taste matches, requests both ways and what each
// answer does to the relationship, people found by name, suggestions, and the refusals.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

using Names = std::vector<std::string>;

class Friends : public ::testing::Test {
 public:
  JSON page(const std::string& who, const std::string& search = "") {
    Answer answer = people.get(who, "/v1/friends" + (search.empty() ? "" : "?search=" + search));
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body["friendsPage"];
  }

  // How `who` stands to `other`, as a search for the other's username says.
  std::string stateOf(const std::string& who, const std::string& other) {
    JSON found = page(who, other)["searchResults"];
    for (const auto& person : found) {
      if (person["username"] == other) return person["relationship"]["state"];
    }
    ADD_FAILURE() << other << " not found by " << who;
    return "";
  }

  DemoPeople people;
};

TEST_F(Friends, ThePageListsFriendsWithTheirTasteMatchAndRequestsBothWays) {
  JSON friends = page("sandbox");
  EXPECT_EQ(usernamesIn(friends["friends"]), Names({"ash", "robin"}));
  EXPECT_EQ(usernamesIn(friends["pendingRequests"]), Names({"jules"}));
  EXPECT_EQ(usernamesIn(friends["sentRequests"]), Names({"noor"}));
  EXPECT_EQ(friends["searchResults"], JSON::array());
  // Robin and the demo user both rated Past Lives (9, 9), Perfect Days (8.5, 9), Piranesi (4.5 of
  // 5, 5 of 5), Arrival (9.5, 8) and Aftersun (8, 4): 1.4 apart on average out of 10.
  const JSON& robin = friends["friends"][1];
  EXPECT_EQ(robin["name"], "Robin Vale");
  EXPECT_EQ(robin["overlap"], 5);
  EXPECT_EQ(robin["agreement"], 86);
  EXPECT_EQ(robin["friendsSince"].get<std::string>().size(), 20u) << robin;
  // Ash rates films out of 100 and they still match the demo user's films by name and kind.
  EXPECT_EQ(friends["friends"][0]["overlap"], 5);
  EXPECT_EQ(friends["friends"][0]["agreement"], 92.9);
  EXPECT_EQ(friends["pendingRequests"][0]["name"], "Jules Park");
  EXPECT_TRUE(friends["pendingRequests"][0]["createdAt"].is_string());
}

TEST_F(Friends, FindingPeopleByNameOrUsernameSaysHowTheyStand) {
  JSON found = page("sandbox", "o")["searchResults"];  // Ash Moreno, Noor Haddad, Robin Vale
  EXPECT_EQ(usernamesIn(found), Names({"ash", "noor", "robin"}));
  EXPECT_EQ(found[1]["relationship"]["state"], "request_sent");
  EXPECT_EQ(found[2]["relationship"]["state"], "friends");
  EXPECT_EQ(usernamesIn(page("sandbox", "LINDQ")["searchResults"]), Names({"kit"}));
  EXPECT_EQ(stateOf("sandbox", "jules"), "request_received");
  EXPECT_EQ(stateOf("sandbox", "kit"), "none");
  EXPECT_EQ(page("sandbox", "sandbox")["searchResults"], JSON::array());  // not oneself
}

TEST_F(Friends, EachAnswerToARequestChangesWhereBothStand) {
  struct Step {
    const char* who;
    const char* method;
    const char* path;
    const char* other;  // whose relationship to `who` is then checked
    const char* state;
  } steps[] = {
      {"sandbox", "POST", "/v1/friends/jules/accept", "jules", "friends"},
      {"sandbox", "DELETE", "/v1/friends/jules", "jules", "none"},
      {"sandbox", "POST", "/v1/friends/@kit/request", "kit", "request_sent"},
      {"kit", "GET", "/v1/friends", "sandbox", "request_received"},
      {"sandbox", "DELETE", "/v1/friends/kit/request", "kit", "none"},
      {"sandbox", "POST", "/v1/friends/kit/request", "kit", "request_sent"},
      {"kit", "POST", "/v1/friends/sandbox/decline", "sandbox", "none"},
      // Asking someone who asked first accepts their request.
      {"noor", "POST", "/v1/friends/sandbox/request", "sandbox", "friends"},
  };
  for (const auto& step : steps) {
    Answer answer = people.send(step.who, step.method, step.path);
    EXPECT_EQ(answer.status, 200) << step.path << ": " << answer.text;
    EXPECT_EQ(stateOf(step.who, step.other), step.state)
        << step.who << " " << step.method << " " << step.path;
  }
  EXPECT_EQ(usernamesIn(page("noor")["friends"]), Names({"sandbox"}));
  EXPECT_EQ(usernamesIn(page("sandbox")["friends"]), Names({"ash", "noor", "robin"}));
  EXPECT_EQ(page("kit")["pendingRequests"], JSON::array());
}

TEST_F(Friends, MistakesAndMissingRequestsAreRefused) {
  struct Case {
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      {"POST", "/v1/friends/nobody/request", 404},  {"POST", "/v1/friends/sandbox/request", 422},
      {"POST", "/v1/friends/robin/request", 422},   {"POST", "/v1/friends/kit/accept", 404},
      {"POST", "/v1/friends/kit/decline", 404},     {"DELETE", "/v1/friends/kit/request", 404},
      {"DELETE", "/v1/friends/kit", 404},           {"POST", "/v1/friends/noor/accept", 404},
      {"DELETE", "/v1/friends/jules/request", 404},
  };
  for (const auto& c : cases) {
    Answer answer = people.send("sandbox", c.method, c.path);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << ": " << answer.text;
    EXPECT_TRUE(answer.body.contains("message")) << answer.text;
  }
  EXPECT_EQ(people.sandbox.send("GET", "/v1/friends", nullptr, "").status, 401);
  // Nothing changed on the way.
  JSON friends = page("sandbox");
  EXPECT_EQ(usernamesIn(friends["friends"]), Names({"ash", "robin"}));
  EXPECT_EQ(usernamesIn(friends["pendingRequests"]), Names({"jules"}));
  EXPECT_EQ(usernamesIn(friends["sentRequests"]), Names({"noor"}));
}

TEST_F(Friends, SuggestionsAreFriendsOfFriendsAndFellowMembersOfSpaces) {
  JSON suggested = people.get("sandbox", "/v1/friends/suggestions").body["data"];
  ASSERT_EQ(usernamesIn(suggested), Names({"kit"}));
  EXPECT_EQ(suggested[0]["mutualFriends"], 2);  // robin and ash
  EXPECT_EQ(suggested[0]["sharedSpaces"], 0);
  EXPECT_EQ(suggested[0]["overlap"],
            3);  // Arrival, Past Lives and Perfect Days, a club pick of the demo user

  // Once asked, kit is no longer a suggestion; robin, no longer a friend, is one as a fellow
  // member of the film club.
  ASSERT_EQ(people.post("sandbox", "/v1/friends/kit/request").status, 200);
  ASSERT_EQ(people.del("sandbox", "/v1/friends/robin").status, 200);
  suggested = people.get("sandbox", "/v1/friends/suggestions").body["data"];
  ASSERT_EQ(usernamesIn(suggested), Names({"robin"}));
  EXPECT_EQ(suggested[0]["sharedSpaces"], 1);
  EXPECT_EQ(suggested[0]["mutualFriends"], 0);
}

}  // namespace
}  // namespace plovrin::sandbox
