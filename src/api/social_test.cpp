// The social endpoints against a scripted service: routes, queries and bodies, the members a
// reply is read from, lists the service leaves out, and the records' JSON.
#include "api/social.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/service_error.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Gives each test its own scripted service and a Client wired to it. The framework builds a new
// fixture for every test, so answers set and requests counted in one test do not reach the next.
class SocialTest : public ::testing::Test {
 public:
  FakeService service;
  // Declared after the service because members are built in order: the service must exist when the
  // client is made for it, and it is destroyed only after the client.
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// Checks what is sent, not what is read back. Each row holds a name, the call, then the method,
// path, query and body expected. The paths start with "/v1/", which the endpoint functions leave
// for the Client to add.
TEST_F(SocialTest, RoutesQueriesAndBodies) {
  // Awkward names are used on purpose: "ma/ra" must arrive as ma%2Fra and ".." as %2E%2E, each
  // still one segment. Queries are encoded differently from paths, so the space in "Mara K&"
  // becomes "+" while the one in "ma ra" becomes %20. An empty string in the last two columns
  // stands for no query and no body, which is why planning without a category expects "{}"
  // instead.
  const std::vector<RouteCase> cases = {
      {"friends page", [](Client& c) { return done(GetFriends(c, kCtx, "")); }, "GET", "/v1/friends", "", ""},
      {"friends page searching", [](Client& c) { return done(GetFriends(c, kCtx, "Mara K&")); }, "GET",
       "/v1/friends", "search=Mara+K%26", ""},
      {"suggestions", [](Client& c) { return done(FriendSuggestions(c, kCtx)); }, "GET",
       "/v1/friends/suggestions", "", ""},
      {"request", [](Client& c) { return done(Befriend(c, kCtx, "ma/ra", "request")); }, "POST",
       "/v1/friends/ma%2Fra/request", "", ""},
      {"accept", [](Client& c) { return done(Befriend(c, kCtx, "mara", "accept")); }, "POST",
       "/v1/friends/mara/accept", "", ""},
      {"decline", [](Client& c) { return done(Befriend(c, kCtx, "mara", "decline")); }, "POST",
       "/v1/friends/mara/decline", "", ""},
      {"cancel: DELETE of the request", [](Client& c) { return done(Befriend(c, kCtx, "mara", "cancel")); },
       "DELETE", "/v1/friends/mara/request", "", ""},
      {"remove: DELETE of the friendship",
       [](Client& c) { return done(Befriend(c, kCtx, "mara", "remove")); }, "DELETE", "/v1/friends/mara", "",
       ""},
      {"a username of '..' stays one segment",
       [](Client& c) { return done(Befriend(c, kCtx, "..", "remove")); }, "DELETE", "/v1/friends/%2E%2E", "",
       ""},
      {"profile, '@' taken as given", [](Client& c) { return done(GetProfile(c, kCtx, "@mara")); }, "GET",
       "/v1/profiles/@mara", "", ""},
      {"compare", [](Client& c) { return done(Compare(c, kCtx, "ma ra")); }, "GET",
       "/v1/profiles/ma%20ra/compare", "", ""},
      {"recommendations", [](Client& c) { return done(GetRecommendations(c, kCtx)); }, "GET",
       "/v1/recommendations", "", ""},
      {"accept recommendation",
       [](Client& c) { return done(AcceptRecommendation(c, kCtx, "rec/1", "films")); }, "POST",
       "/v1/recommendations/rec%2F1/accept", "", R"({"category":"films"})"},
      {"dismiss recommendation", [](Client& c) { return done(DismissRecommendation(c, kCtx, "rec 1")); },
       "POST", "/v1/recommendations/rec%201/dismiss", "", ""},
      {"recommend with a note",
       [](Client& c) {
         // The same call with an empty note, in the next row, must leave the "note" key out
         // altogether.
         return done(Recommend(c, kCtx, "t/1", {"mara", "kim"}, "Watch it."));
       },
       "POST", "/v1/topics/t%2F1/recommendations", "", R"({"recipients":["mara","kim"],"note":"Watch it."})"},
      {"recommend without a note", [](Client& c) { return done(Recommend(c, kCtx, "t1", {"mara"}, "")); },
       "POST", "/v1/topics/t1/recommendations", "", R"({"recipients":["mara"]})"},
      {"reactions: kind and id both escaped",
       [](Client& c) { return done(GetReactions(c, kCtx, "..", "r/1")); }, "GET",
       "/v1/reactions/%2E%2E/r%2F1", "", ""},
      {"react", [](Client& c) { return done(React(c, kCtx, "notes", "n1", "love")); }, "PUT",
       "/v1/reactions/notes/n1", "", R"({"reaction":"love"})"},
      {"unreact", [](Client& c) { return done(Unreact(c, kCtx, "ratings", "r 1")); }, "DELETE",
       "/v1/reactions/ratings/r%201", "", ""},
      {"plan into a category", [](Client& c) { return done(PlanFromRating(c, kCtx, "r/1", "films")); },
       "POST", "/v1/reactions/ratings/r%2F1/plan", "", R"({"category":"films"})"},
      {"plan without a category sends {}", [](Client& c) { return done(PlanFromRating(c, kCtx, "r1", "")); },
       "POST", "/v1/reactions/ratings/r1/plan", "", "{}"},
  };
  expectRoutes(service, *client, cases);
}

// The action is looked up before the Client is used, so a wrong one fails locally.
TEST_F(SocialTest, AnUnknownFriendActionSendsNothing) {
  auto outcome = Befriend(*client, kCtx, "mara", "block");
  ASSERT_FALSE(outcome);
  // The message must repeat the rejected word, so that the user sees what was mistyped.
  EXPECT_NE(outcome.error().message().find("block"), std::string::npos);
  // Guards the order of steps in Befriend: a request sent before the lookup would be counted here.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(SocialTest, FriendsPageListsLeftOutAreEmpty) {
  // The reply has a "friends" list under "data" as well, empty, so reading from the wrong member
  // would lose Mara. The overlap is sent as the text "40" and must still become a number.
  service.on("GET", "/v1/friends",
             FakeService::json(200, R"({"friendsPage": {"friends": [{"name": "Mara", "username": "mara",
               "friendsSince": "2024-03-01T10:00:00Z", "overlap": "40", "agreement": 82.6}],
               "pendingRequests": [{"name": "Kim", "username": "kim"}]}, "data": {"friends": []}})"));
  auto page = GetFriends(*client, kCtx, "");
  ASSERT_TRUE(page) << page.error().message();
  // Comparing the whole text checks key order, the null for Kim's missing "createdAt" and the []
  // for the two lists left out, all at once.
  EXPECT_EQ(compact(plovrin::toJSON(*page)),
            R"({"friends":[{"name":"Mara","username":"mara","friendsSince":"2024-03-01T10:00:00Z",)"
            R"("overlap":40,"agreement":82.6}],"pendingRequests":[{"name":"Kim","username":"kim",)"
            R"("createdAt":null}],"sentRequests":[],"searchResults":[]})");

  // Setting the same route again changes its answer for the next call; this time only the search
  // results are sent.
  service.on("GET", "/v1/friends",
             FakeService::json(200, R"({"friendsPage": {"searchResults": [{"name": "Ada", "username": "ada",
               "relationship": {"state": "request_sent"}}]}})"));
  page = GetFriends(*client, kCtx, "ada");
  ASSERT_TRUE(page) << page.error().message();
  // The page is a new record for each call, so Mara from the first reply must not remain.
  EXPECT_TRUE(page->FriendList.empty());
  ASSERT_EQ(page->SearchResults.size(), 1u);
  EXPECT_EQ(compact(plovrin::toJSON(page->SearchResults[0])),
            R"({"name":"Ada","username":"ada","relationship":{"state":"request_sent"}})");
}

TEST_F(SocialTest, SuggestionsAreReadFromData) {
  // No "agreement" is sent, which must print as null rather than 0: no known agreement is not the
  // same as none at all. The count of mutual friends comes as text.
  service.on("GET", "/v1/friends/suggestions",
             FakeService::json(200, R"({"data": [{"name": "Ada", "username": "ada", "overlap": 3,
               "mutualFriends": "2", "sharedSpaces": 1}]})"));
  auto suggestions = FriendSuggestions(*client, kCtx);
  ASSERT_TRUE(suggestions) << suggestions.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*suggestions)),
            R"([{"name":"Ada","username":"ada","overlap":3,"agreement":null,"mutualFriends":2,)"
            R"("sharedSpaces":1}])");

  // A null in place of the list counts as an empty list, not as an error.
  service.on("GET", "/v1/friends/suggestions", FakeService::json(200, R"({"data": null})"));
  suggestions = FriendSuggestions(*client, kCtx);
  ASSERT_TRUE(suggestions) << suggestions.error().message();
  EXPECT_TRUE(suggestions->empty());
}

// Two replies mark the limits of number decoding: "8.5" as text is accepted as 8.5, while "great"
// fails the whole profile.
TEST_F(SocialTest, ProfileRatingsTakeScoresAsTextButNotWords) {
  // Several members are missing here, among them "location", "scaleMax" and "publicCollections",
  // to show how each kind of gap is filled.
  service.on("GET", "/v1/profiles/mara", FakeService::json(200, R"({"profile": {
               "user": {"name": "Mara", "username": "mara", "bio": "Films."},
               "isOwnProfile": false, "connectionStatus": "friends", "canCompareTaste": true,
               "stats": {"categories": 1, "topics": "2", "ratings": 3, "collections": 0},
               "publicCategories": [{"id": "films", "name": "Films", "topicsCount": 2}],
               "recentRatings": [{"id": "r1", "topic": "Heat", "topicId": "t1", "categoryId": "films",
                 "category": "Films", "score": "8.5", "experiencedAt": "2024-05-01"}]}})"));
  auto profile = GetProfile(*client, kCtx, "mara");
  ASSERT_TRUE(profile) << profile.error().message();
  // Missing optional members print as null and missing lists as []. The score appears without
  // quotes although it was sent with them.
  EXPECT_EQ(
      compact(plovrin::toJSON(*profile)),
      R"({"user":{"name":"Mara","username":"mara","bio":"Films.","location":null,"website":null,)"
      R"("joinedAt":null},"isOwnProfile":false,"connectionStatus":"friends","canCompareTaste":true,)"
      R"("stats":{"categories":1,"topics":2,"ratings":3,"collections":0},)"
      R"("publicCategories":[{"id":"films","name":"Films","topicsCount":2}],"publicCollections":[],)"
      R"("recentRatings":[{"id":"r1","topic":"Heat","topicId":"t1","categoryId":"films",)"
      R"("category":"Films","score":8.5,"scaleMax":null,"experiencedAt":"2024-05-01"}],"showcase":[]})");

  // The rest of the profile is left out, which is allowed, so the score is the only thing that can
  // fail.
  service.on("GET", "/v1/profiles/mara",
             FakeService::json(200, R"({"profile": {"showcase": [{"id": "r1", "score": "great"}]}})"));
  profile = GetProfile(*client, kCtx, "mara");
  ASSERT_FALSE(profile);
  // The path counts from inside "profile", with list positions starting at 0, so the error leads
  // straight to the bad value.
  EXPECT_NE(profile.error().message().find("showcase[0].score: not a number"), std::string::npos)
      << profile.error().message();
}

TEST_F(SocialTest, ComparisonListsArePassedThroughUnchanged) {
  // The "agreements" items are deliberately of different kinds: an object, a string, a number and
  // a null. A typed list would have to refuse or reshape some of them.
  service.on("GET", "/v1/profiles/mara/compare",
             FakeService::json(200, R"({"person": {"name": "Mara", "username": "mara"},
               "comparison": {"overlap": 12, "agreement": "75", "reliable": true,
                 "agreements": [{"topic": "Heat", "scores": [8, 9]}, "odd", 3, null],
                 "theyLoved": [{"topic": "Alien", "extra": {"deep": true}}]}})"));
  auto comparison = Compare(*client, kCtx, "mara");
  ASSERT_TRUE(comparison) << comparison.error().message();
  // The raw items come back as sent, down to the nested "extra" object, with only spacing removed.
  // The typed member beside them is converted: the text "75" becomes 75.0, since Agreement is a
  // double.
  EXPECT_EQ(compact(plovrin::toJSON(*comparison)),
            R"({"person":{"name":"Mara","username":"mara"},"comparison":{"overlap":12,"agreement":75.0,)"
            R"("reliable":true,"agreements":[{"topic":"Heat","scores":[8,9]},"odd",3,null],)"
            R"("disagreements":[],"theyLoved":[{"topic":"Alien","extra":{"deep":true}}],"kinds":[]}})");
}

// Covers the one list of the inbox that may be absent: Categories is null when left out and []
// when sent empty, and the two must stay apart.
TEST_F(SocialTest, RecommendationsKeepCategoriesAsTheyCome) {
  service.on("GET", "/v1/recommendations",
             FakeService::json(200, R"({"inbox": {"recommendations": [{"id": "rec1", "status": "pending",
               "sender": {"name": "Mara", "username": "mara"},
               "topic": {"id": "t1", "name": "Heat", "categoryName": "Films"}}]}})"));
  auto inbox = GetRecommendations(*client, kCtx);
  ASSERT_TRUE(inbox) << inbox.error().message();
  // "note" is null but "suggestedCategoryId" is missing altogether, because only the latter is
  // declared with kOmitEmpty. "sent" was left out too, yet gives [] where "categories" gives null.
  EXPECT_EQ(compact(plovrin::toJSON(*inbox)),
            R"({"recommendations":[{"id":"rec1","status":"pending","note":null,"createdAt":null,)"
            R"("sender":{"name":"Mara","username":"mara"},"topic":{"id":"t1","name":"Heat",)"
            R"("categoryName":"Films"}}],"categories":null,"sent":[]})");

  service.on("GET", "/v1/recommendations",
             FakeService::json(200, R"({"inbox": {"categories": [], "sent": [{"id": "s1",
               "recipient": {"name": "Kim", "username": "kim"}, "topic": {"id": "t2", "name": "Alien"},
               "outcome": "rated", "score": "9"}],
               "recommendations": [{"id": "rec2", "suggestedCategoryId": "films"}]}})"));
  inbox = GetRecommendations(*client, kCtx);
  ASSERT_TRUE(inbox) << inbox.error().message();
  // The value must be present before it is looked into; together the two checks tell an empty list
  // from a missing one.
  ASSERT_TRUE(inbox->Categories.has_value());
  EXPECT_TRUE(inbox->Categories->empty());
  ASSERT_EQ(inbox->Received.size(), 1u);
  // Plain strings the service leaves out become "", even inside the sender and topic, which were
  // not sent at all. With a value to show, "suggestedCategoryId" now appears.
  EXPECT_EQ(compact(plovrin::toJSON(inbox->Received[0])),
            R"({"id":"rec2","status":"","note":null,"createdAt":null,"sender":{"name":"","username":""},)"
            R"("topic":{"id":"","name":"","categoryName":null},"suggestedCategoryId":"films"})");
  // The score "9" prints as 9.0 because it is decoded into a double.
  EXPECT_EQ(compact(plovrin::toJSON(inbox->Sent)),
            R"([{"id":"s1","createdAt":null,"recipient":{"name":"Kim","username":"kim"},)"
            R"("topic":{"id":"t2","name":"Alien"},"outcome":"rated","score":9.0}])");
}

// The three parts of the result come from three places: the topic from "data", the message from
// the top of the reply and the trash item from a response header.
TEST_F(SocialTest, AcceptingGivesTheTopicInsideData) {
  service.on("POST", "/v1/recommendations/rec1/accept",
             FakeService::json(200, R"({"message": "Added Heat.", "data": {"topic": {"id": "heat-x1",
               "name": "Heat", "categoryId": "films"}}})",
                               {{"Plovrin-Trash-Item", "trash-3"}}));
  auto accepted = AcceptRecommendation(*client, kCtx, "rec1", "films");
  ASSERT_TRUE(accepted) << accepted.error().message();
  EXPECT_EQ(accepted->Value.ID, "heat-x1");
  EXPECT_EQ(accepted->Value.CategoryID, "films");
  EXPECT_EQ(accepted->Outcome.Message, "Added Heat.");
  // AcceptRecommendation moves the outcome into its result, so this also shows that the header's
  // value survives that step.
  EXPECT_EQ(accepted->Outcome.TrashItem, "trash-3");
}

TEST_F(SocialTest, ReactionsAreReadFromData) {
  // The hidden count is sent as text and must be read as the number 2.
  service.on("GET", "/v1/reactions/ratings/r1",
             FakeService::json(200, R"({"data": {"people": [{"name": "Mara", "username": "mara",
               "reaction": "love"}], "hiddenCount": "2"}})"));
  auto reactions = GetReactions(*client, kCtx, "ratings", "r1");
  ASSERT_TRUE(reactions) << reactions.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*reactions)),
            R"({"people":[{"name":"Mara","username":"mara","reaction":"love"}],"hiddenCount":2})");

  // With nobody visible the list is left out, but the count must still come through.
  service.on("GET", "/v1/reactions/ratings/r1", FakeService::json(200, R"({"data": {"hiddenCount": 4}})"));
  reactions = GetReactions(*client, kCtx, "ratings", "r1");
  ASSERT_TRUE(reactions) << reactions.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*reactions)), R"({"people":[],"hiddenCount":4})");
}

// Runs React and Unreact against the same replies, since both read their summary through the same
// helper.
TEST_F(SocialTest, ReactionSummaries) {
  struct Case {
    const char* name;
    const char* data;
    // The expected counts stand in key order: "love" is sent first, yet "agree" is printed first.
    // In the second case the service sends an empty list where a map belongs, and it must be read
    // as no counts and printed as {}.
    const char* json;
  } cases[] = {
      {"counts by reaction", R"({"counts": {"love": "2", "agree": 1}, "total": 3, "mine": "love"})",
       R"({"counts":{"agree":1,"love":2},"total":3,"mine":"love"})"},
      {"no counts sent as []", R"({"counts": [], "total": 0, "mine": null})",
       R"({"counts":{},"total":0,"mine":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is put beside "data" to show that a reply carrying one is decoded just the same;
    // neither call returns it.
    std::string reply = std::string(R"({"message": "Reacted!", "data": )") + c.data + "}";
    // Both methods get an answer on the same path, so a call using the wrong method would not find
    // its own.
    service.on("PUT", "/v1/reactions/notes/n1", FakeService::json(200, reply));
    service.on("DELETE", "/v1/reactions/notes/n1", FakeService::json(200, reply));
    auto added = React(*client, kCtx, "notes", "n1", "love");
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(compact(plovrin::toJSON(*added)), c.json);
    auto removed = Unreact(*client, kCtx, "notes", "n1");
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_EQ(compact(plovrin::toJSON(*removed)), c.json);
  }
}

// Follows the choice of message in PlanFromRating: the reply's own wins, an empty one counts as
// missing, and with neither the message stays empty without an error.
TEST_F(SocialTest, PlanningTakesTheMessageOfTheReplyElseOfItsData) {
  struct Case {
    const char* name;
    const char* reply;
    const char* message;
  } cases[] = {
      {"the reply's own message", R"({"message": "Planned.", "data": {"message": "Inner."}})", "Planned."},
      {"no message but in data", R"({"data": {"message": "Put on your list."}})", "Put on your list."},
      {"an empty message but in data", R"({"message": "", "data": {"message": "Inner."}})", "Inner."},
      {"none at all", R"({"data": {}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The status is 201 here, so success must not be tied to 200. The header is set in every case
    // because replacing the message must leave the rest of the outcome alone.
    service.on("POST", "/v1/reactions/ratings/r1/plan",
               FakeService::json(201, c.reply, {{"Plovrin-Trash-Item", "trash-9"}}));
    auto planned = PlanFromRating(*client, kCtx, "r1", "");
    ASSERT_TRUE(planned) << planned.error().message();
    EXPECT_EQ(planned->Outcome.Message, c.message);
    EXPECT_EQ(planned->Outcome.TrashItem, "trash-9");
  }

  // The cases above carry no topic, so this reply checks the topic itself.
  service.on("POST", "/v1/reactions/ratings/r1/plan",
             FakeService::json(201, R"({"data": {"topic": {"id": "heat-x1", "name": "Heat"}}})"));
  auto planned = PlanFromRating(*client, kCtx, "r1", "films");
  ASSERT_TRUE(planned) << planned.error().message();
  // The category asked for is not copied into the result: "films" was sent, but the reply names no
  // category, so both category members stay null.
  EXPECT_EQ(compact(plovrin::toJSON(planned->Value)),
            R"({"id":"heat-x1","name":"Heat","categoryId":null,"categoryName":null})");
}

// Takes one read and one change, as they reach the Client by different calls, and expects the
// service's own words from both.
TEST_F(SocialTest, ServiceErrorsPassUnchanged) {
  service.on("GET", "/v1/profiles/nobody", FakeService::json(404, R"({"message": "No such user."})"));
  service.on("POST", "/v1/friends/nobody/accept",
             FakeService::json(422, R"({"message": "There is no request to answer."})"));
  auto profile = GetProfile(*client, kCtx, "nobody");
  ASSERT_FALSE(profile);
  // The error must keep its type on the way up, so that a caller can still ask for the status and
  // not just the text.
  auto* refused = errorAs<ServiceError>(profile.error());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Status, 404);
  EXPECT_EQ(profile.error().message(), "No such user.");

  // "accept" is a known action, so unlike "block" it reaches the service, and the refusal comes
  // from there.
  auto accepted = Befriend(*client, kCtx, "nobody", "accept");
  ASSERT_FALSE(accepted);
  EXPECT_EQ(accepted.error().message(), "There is no request to answer.");
}

}  // namespace
}  // namespace plovrin::api
