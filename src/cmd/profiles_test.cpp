// The profiles group against a fake service: a profile's sentences and table, what is left out
// when the service says nothing, the taste comparison's lines, and the usage mistakes that must
// send nothing.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Runs `profiles view` and `profiles compare` against a fake service and checks their text, their
// JSON and the requests they must not send. A test registers a reply for a person's path, runs the
// command and compares the output as a whole where it can. Expected JSON goes through `inOrder`,
// so a changed order of members fails as surely as a changed value. The last tests cover arguments
// refused before the sign-in check, and a person the service does not know.
struct ProfilesCommand : CommandTest {
  // The JSON form of the text with its members in the order written: --json keeps the order of
  // a record's members.
  static std::string inOrder(std::string_view text) { return jsonForm(*parseJSON(text)); }
};

// The two ratings differ on purpose. The first has its score as a string and no scale; the second
// has a number, a scale of 100 and an empty date. The counts include a one and a zero, for the
// singular and the plural, and the connection status has an underscore to replace.
const char* const kMaraProfile = R"({"profile": {
    "user": {"name": "Mara Lind", "username": "mara", "bio": "Films at night.\nBooks by day.",
             "location": "Oslo", "website": null, "joinedAt": "2024-01-05T10:00:00Z"},
    "isOwnProfile": false, "connectionStatus": "request_sent", "canCompareTaste": true,
    "stats": {"categories": 1, "topics": 3, "ratings": 0, "collections": 2},
    "publicCategories": [{"id": "films-k7qm2x", "name": "Films", "topicsCount": 3}],
    "publicCollections": [],
    "recentRatings": [
      {"id": "r1", "topic": "Past Lives", "topicId": "past-lives-a8b2c9", "categoryId": "films-k7qm2x",
       "category": "Films", "score": "7.5", "experiencedAt": "2026-11-20"},
      {"id": "r2", "topic": "Dune", "topicId": "dune-b7c8d9", "categoryId": "books-a1b2c3",
       "category": "Books", "score": 85, "scaleMax": 100, "experiencedAt": ""}],
    "showcase": []}})";

TEST_F(ProfilesCommand, ViewSaysWhoTheyAreWhatTheyHaveAndWhatTheyRatedLately) {
  service.on("GET", "/v1/profiles/mara", FakeService::json(200, kMaraProfile));

  // The "@" is dropped before the request, or the handler for /v1/profiles/mara would not be
  // reached. In the expected bars 7.5 of 10 is seven full squares, a half and two empty ones; 85
  // of 100 is eight full, a half and one empty.
  auto result = run({"profiles", "view", "@mara"});
  EXPECT_EQ(result.code, 0) << result.err;
  // A rating without a scale is out of 10; one without a date is undated.
  EXPECT_EQ(
      result.out,
      "Mara Lind (@mara)\n"
      "Films at night.\n"
      "Books by day.\n"
      "You are request sent.\n"
      "\n"
      "1 category, 3 topics, 0 ratings, 2 collections.\n"
      "\n"
      "DATE        RECENTLY RATED  CATEGORY  SCORE\n"
      "2026-11-20  Past Lives      Films     \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1\u25a1 "
      "7.5/10\n"
      "undated     Dune            Books     \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 "
      "85/100\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ProfilesCommand, ViewLeavesOutTheLinesTheServiceGivesNothingFor) {
  struct Case {
    std::string name;
    std::string more;  // further members of the profile
  };
  // Four ways of having nothing to say about a connection: "none", no member, null and a blank
  // string. The bio is likewise absent, empty or null. All of them must give the same output.
  const std::vector<Case> cases = {
      {"no connection, no bio", R"("connectionStatus": "none", "user": {"name": "Jo", "username": "jo"})"},
      {"connection absent, empty bio", R"("user": {"name": "Jo", "username": "jo", "bio": ""})"},
      {"connection null",
       R"("connectionStatus": null, "user": {"name": "Jo", "username": "jo", "bio": null})"},
      {"connection empty", R"("connectionStatus": " ", "user": {"name": "Jo", "username": "jo"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stats hold the categories alone, so the other three counts have to default to zero.
    service.on("GET", "/v1/profiles/jo",
               FakeService::json(200, R"({"profile": {"stats": {"categories": 1}, )" + c.more + "}}"));
    auto result = run({"profiles", "view", "jo"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Jo (@jo)\n\n1 category, 0 topics, 0 ratings, 0 collections.\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ProfilesCommand, ViewShowsControlCharactersOfTheProfileInsteadOfObeyingThem) {
  // The reply hides terminal controls in different fields: escape sequences in the name and bio, a
  // one-character control (U+009B) in the status, and in the topic U+202E, which turns the
  // direction of the text round.
  service.on("GET", "/v1/profiles/mallory", FakeService::json(200, R"({"profile": {
      "user": {"name": "Mal\u001b[2J", "username": "mallory", "bio": "Hi\u001b]0;pwned\u0007\nthere"},
      "connectionStatus": "friends\u009b31m",
      "recentRatings": [{"id": "r1", "topic": "X\u202e", "category": "C", "score": 5}]}})"));
  auto result = run({"profiles", "view", "mallory"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  // Control characters come out as visible text, escape as ^[ and the bell as ^G. The line break
  // in the bio is the exception: it is kept as a real one.
  EXPECT_NE(result.out.find("Mal^[[2J (@mallory)\nHi^[]0;pwned^G\nthere\n"), std::string::npos) << result.out;
  // These three bytes are U+202E in UTF-8. The character must not appear in the table as it was
  // sent.
  EXPECT_EQ(result.out.find("\xe2\x80\xae"), std::string::npos) << result.out;
}

TEST_F(ProfilesCommand, ViewJSONIsTheWholeProfile) {
  service.on("GET", "/v1/profiles/mara", FakeService::json(200, kMaraProfile));
  // The JSON is the record as it was read, not the reply's text: the score "7.5" becomes a number,
  // and the scale missing from the first rating appears as null. The empty date stays empty, where
  // the table says "undated".
  auto result = run({"--json", "profiles", "view", "mara"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, inOrder(R"({
    "user": {"name": "Mara Lind", "username": "mara", "bio": "Films at night.\nBooks by day.",
             "location": "Oslo", "website": null, "joinedAt": "2024-01-05T10:00:00Z"},
    "isOwnProfile": false, "connectionStatus": "request_sent", "canCompareTaste": true,
    "stats": {"categories": 1, "topics": 3, "ratings": 0, "collections": 2},
    "publicCategories": [{"id": "films-k7qm2x", "name": "Films", "topicsCount": 3}],
    "publicCollections": [],
    "recentRatings": [
      {"id": "r1", "topic": "Past Lives", "topicId": "past-lives-a8b2c9", "categoryId": "films-k7qm2x",
       "category": "Films", "score": 7.5, "scaleMax": null, "experiencedAt": "2026-11-20"},
      {"id": "r2", "topic": "Dune", "topicId": "dune-b7c8d9", "categoryId": "books-a1b2c3",
       "category": "Books", "score": 85, "scaleMax": 100, "experiencedAt": ""}],
    "showcase": []})"));
}

TEST_F(ProfilesCommand, CompareSaysHowOftenYouAgreeAndHowSureThatIs) {
  // Shared by the cases below. Two, one and no entries make the three counts in the last sentence
  // differ, so a mix-up between the lists would show.
  const std::string lists = R"("agreements": [{"topic": "Dune"}, {"topic": "Heat"}],
      "disagreements": [{"topic": "Cats"}], "theyLoved": [], "kinds": [])";
  struct Case {
    std::string name;
    std::string comparison;  // members of "comparison" besides the lists
    std::string out;
  };
  // 82.6 rounds up to 83 and 66.4 down to 66. The last case has no agreement member: its sentence
  // goes away, and with it the remark about too few in common, although "reliable" is false there
  // too.
  const std::vector<Case> cases = {
      {"reliable", R"("overlap": 40, "agreement": 82.6, "reliable": true)",
       "You and Mara Lind rated 40 of the same things.\n"
       "You agree 83% of the time.\n"
       "2 agreements, 1 disagreements, 0 they loved that you have not rated. --json lists them.\n"},
      {"too few", R"("overlap": 3, "agreement": 66.4, "reliable": false)",
       "You and Mara Lind rated 3 of the same things.\n"
       "You agree 66% of the time (too few in common to be sure).\n"
       "2 agreements, 1 disagreements, 0 they loved that you have not rated. --json lists them.\n"},
      {"no agreement", R"("overlap": 0, "reliable": false)",
       "You and Mara Lind rated 0 of the same things.\n"
       "2 agreements, 1 disagreements, 0 they loved that you have not rated. --json lists them.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registers the same path anew in each round. The expected texts differ, so the cases pass
    // only if the newest reply is the one served.
    service.on("GET", "/v1/profiles/mara/compare",
               FakeService::json(200, R"({"person": {"name": "Mara Lind", "username": "mara"},
                   "comparison": {)" + c.comparison +
                                          ", " + lists + "}}"));
    auto result = run({"profiles", "compare", "@mara"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(ProfilesCommand, CompareJSONPassesTheListsOnAsSent) {
  // The list entries have no common shape: an object with a member of its own, a plain string, a
  // number. Whatever is in them has to come through unchanged.
  service.on("GET", "/v1/profiles/mara/compare", FakeService::json(200, R"({
      "person": {"name": "Mara Lind", "username": "mara"},
      "comparison": {"overlap": 2, "agreement": 50, "reliable": false,
        "agreements": [{"topic": "Dune", "mine": 8, "theirs": 9, "extra": [1, "two"]}],
        "disagreements": ["odd", 3], "theyLoved": [], "kinds": [{"kind": "films", "agreement": 50}]}})"));
  auto result = run({"--json", "profiles", "compare", "mara"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, inOrder(R"({
      "person": {"name": "Mara Lind", "username": "mara"},
      "comparison": {"overlap": 2, "agreement": 50, "reliable": false,
        "agreements": [{"topic": "Dune", "mine": 8, "theirs": 9, "extra": [1, "two"]}],
        "disagreements": ["odd", 3], "theyLoved": [], "kinds": [{"kind": "films", "agreement": 50}]}})"));
}

TEST_F(ProfilesCommand, UsageMistakesComeBeforeTheSignInCheckAndSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The last three cases are usernames that would bend the request's path or leave it without a
  // name; "mara/compare" would otherwise turn a view into a comparison. -q is refused because
  // these commands print no ids.
  const std::vector<Case> cases = {
      {{"view"}, "accepts 1 arg(s), received 0"},
      {{"compare", "mara", "jo"}, "accepts 1 arg(s), received 2"},
      {{"view", "mara", "-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"share"}, "unknown command \"share\" for \"plovrin profiles\""},
      {{"view", "@"}, "not a username: \"@\""},
      {{"compare", ".."}, "not a username: \"..\""},
      {{"view", "mara/compare"}, "not a username: \"mara/compare\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"profiles"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Signed out, so code 2 instead of 4 shows that the mistake was found first.
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // With good arguments the missing sign-in is what stops both commands, with code 4. The second
  // line also covers the group's other name, `profile`.
  EXPECT_EQ(signedOut({"profiles", "view", "mara"}).code, 4);
  EXPECT_EQ(signedOut({"profile", "compare", "@mara"}).code, 4);
  // Counts over the loop and the two runs after it: none of them may have reached the service.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(ProfilesCommand, AnUnknownPersonIsNotFound) {
  service.on("GET", "/v1/profiles/ghost", FakeService::json(404, R"({"message": "No such user."})"));
  auto result = run({"profiles", "view", "ghost"});
  // The service's 404 becomes exit code 5, and nothing is written to stdout that a script could
  // take for a profile.
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace plovrin
