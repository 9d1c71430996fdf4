// The friends group against a fake service: the four lists in their three forms, the steps of a
// friendship with their routes and sentences, and the usage mistakes that must send nothing.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Nearly everything the tests use comes from CommandTest: run and signedOut, which start a command
// with and without a sign-in, and service, the fake that answers and records requests. The fixture
// adds only inOrder. It dereferences the parse result unchecked, so the text given to it must be
// valid JSON. Both sides of a comparison are then in one layout, and line breaks inside a literal
// don't matter.
struct FriendsCommand : CommandTest {
  // The JSON form of the text with its members in the order written: --json keeps the order of
  // a record's members.
  static std::string inOrder(std::string_view text) { return jsonForm(*parseJSON(text)); }
};

// One reply serves both `list` and `requests`, which read different members of it. The gaps are
// deliberate test data: Jo has no friendsSince and a null agreement, Bo has no createdAt, and Cy
// has a date without a time. Filling one in would take away the case that some expected table or
// JSON text below relies on.
const char* const kFriendsPage = R"({"friendsPage": {
    "friends": [
      {"name": "Mara Lind", "username": "mara", "friendsSince": "2025-04-02T09:30:00Z",
       "overlap": 40, "agreement": 82.6},
      {"name": "Jo", "username": "jo", "overlap": 0, "agreement": null}],
    "pendingRequests": [{"name": "Ada", "username": "ada", "createdAt": "2026-11-30T08:00:00Z"}],
    "sentRequests": [{"name": "Bo", "username": "bo"}, {"name": "Cy", "username": "cy",
                      "createdAt": "2026-12-01"}]}})";

TEST_F(FriendsCommand, ListShowsWhenAFriendshipBeganAndHowWellTasteMatches) {
  service.on("GET", "/v1/friends", FakeService::json(200, kFriendsPage));

  auto plain = run({"friends", "list"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // Mara's agreement of 82.6 is rounded to 83 and her overlap of 40 follows it, while her time
  // stamp is cut to its date. Jo shows two kinds of nothing: a missing date stays blank, and a
  // missing agreement becomes "-".
  EXPECT_EQ(plain.out,
            "USERNAME  NAME       FRIENDS SINCE  TASTE MATCH\n"
            "mara      Mara Lind  2025-04-02     83% of 40\n"
            "jo        Jo                        -\n");
  EXPECT_EQ(plain.err, "");
  // `find` asks the same route with a search, so an empty query is what sets a plain listing apart
  // from it.
  EXPECT_EQ(service.last().rawQuery, "");

  auto quiet = run({"friends", "list", "-q"});
  EXPECT_EQ(quiet.out, "mara\njo\n");

  auto json = run({"--json", "friends", "list"});
  // JSON keeps the service's values unrounded, 82.6 and the full time stamp. Jo's friendsSince
  // appears as null although the reply left it out, so scripts find the same members in each
  // record.
  EXPECT_EQ(json.out, inOrder(R"([
      {"name": "Mara Lind", "username": "mara", "friendsSince": "2025-04-02T09:30:00Z",
       "overlap": 40, "agreement": 82.6},
      {"name": "Jo", "username": "jo", "friendsSince": null, "overlap": 0, "agreement": null}])"));
}

TEST_F(FriendsCommand, RequestsListThoseReceivedBeforeThoseSent) {
  service.on("GET", "/v1/friends", FakeService::json(200, kFriendsPage));

  auto plain = run({"friends", "requests"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // Bo has no date, yet the name is still padded: two blanks fill the four-wide NAME column and
  // two more separate it from DATE. The row therefore ends in four blanks, which an editor that
  // trims line ends inside strings would break.
  EXPECT_EQ(plain.out,
            "REQUEST   USERNAME  NAME  DATE\n"
            "received  ada       Ada   2026-11-30\n"
            "sent      bo        Bo    \n"
            "sent      cy        Cy    2026-12-01\n");

  // Only the requests that wait for the user's answer, ready for `friends accept`.
  auto quiet = run({"friends", "requests", "-q"});
  // Bo and Cy are left out because the user sent those requests and cannot accept them.
  EXPECT_EQ(quiet.out, "ada\n");

  auto json = run({"--json", "friends", "requests"});
  // Unlike the other listings, this one prints an object, since two lists have to stay apart. The
  // table tells them apart by its REQUEST column instead.
  EXPECT_EQ(json.out, inOrder(R"({
      "received": [{"name": "Ada", "username": "ada", "createdAt": "2026-11-30T08:00:00Z"}],
      "sent": [{"name": "Bo", "username": "bo", "createdAt": null},
               {"name": "Cy", "username": "cy", "createdAt": "2026-12-01"}]})"));
}

TEST_F(FriendsCommand, EmptyListsSayNothingHereAndPrintEmptyJSONLists) {
  // The service leaves every list out.
  service.on("GET", "/v1/friends", FakeService::json(200, R"({"friendsPage": {}})"));
  // Suggestions come from a route of their own and sit under "data", not under "friendsPage", so
  // an empty listing needs this second reply.
  service.on("GET", "/v1/friends/suggestions", FakeService::json(200, R"({"data": []})"));
  for (const char* listing : {"list", "requests", "suggestions"}) {
    SCOPED_TRACE(listing);
    auto plain = run({"friends", listing});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    // The sentence goes to stderr and stdout stays empty, so a script reading the output gets no
    // line that it could take for a username.
    EXPECT_EQ(plain.err, "Nothing here.\n");
  }
  // The page has no searchResults member at all; a search must treat that like an empty result.
  auto people = run({"friends", "find", "nobody"});
  EXPECT_EQ(people.err, "Nothing here.\n");
  auto json = run({"--json", "friends", "find", "nobody"});
  EXPECT_EQ(json.out, "[]\n");
  auto requests = run({"--json", "friends", "requests"});
  // Both members stay even when empty, so a reader of the JSON can go through them without first
  // asking whether they exist.
  EXPECT_EQ(requests.out, inOrder(R"({"received": [], "sent": []})"));
}

TEST_F(FriendsCommand, FindSearchesForTheWordsJoinedByBlanks) {
  service.on("GET", "/v1/friends", FakeService::json(200, R"({"friendsPage": {"friends": [],
      "searchResults": [
        {"name": "Mara Lind", "username": "mara", "relationship": {"state": "request_received"}},
        {"name": "Mara Lindqvist", "username": "ml", "relationship": {"state": "none"}}]}})"));

  auto plain = run({"friends", "find", "Mara", "Lind"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // Two separate arguments arrive as one search text with a single blank between them. The quoted
  // "Mara Lind" further down must give the same query.
  EXPECT_EQ(service.last().queryValue("search"), "Mara Lind");
  // The state is shown as words: "request_received" loses its underscore, and "none" is printed as
  // it is.
  EXPECT_EQ(plain.out,
            "USERNAME  NAME            YOU ARE\n"
            "mara      Mara Lind       request received\n"
            "ml        Mara Lindqvist  none\n");

  auto quiet = run({"friends", "find", "Mara Lind", "-q"});
  EXPECT_EQ(service.last().queryValue("search"), "Mara Lind");
  EXPECT_EQ(quiet.out, "mara\nml\n");
}

TEST_F(FriendsCommand, SuggestionsSayWhy) {
  service.on("GET", "/v1/friends/suggestions", FakeService::json(200, R"({"data": [
      {"name": "Ada", "username": "ada", "overlap": 12, "agreement": 50, "mutualFriends": 3,
       "sharedSpaces": 1},
      {"name": "Bo", "username": "bo", "overlap": 0, "mutualFriends": 0, "sharedSpaces": 2}]})"));

  auto plain = run({"friends", "suggestions"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // Bo has no agreement, so the match is "-", but the 0 mutual friends are printed as a number: a
  // count of zero is an answer, a missing match is not.
  EXPECT_EQ(plain.out,
            "USERNAME  NAME  TASTE MATCH  MUTUAL FRIENDS  SHARED SPACES\n"
            "ada       Ada   50% of 12    3               1\n"
            "bo        Bo    -            0               2\n");
  auto quiet = run({"friends", "suggestions", "-q"});
  EXPECT_EQ(quiet.out, "ada\nbo\n");
}

TEST_F(FriendsCommand, EachStepOfAFriendshipHasItsRouteAndSentence) {
  // One row per call. The method and path are what the fake will answer, and the two texts pair
  // the service's reply with the sentence expected on stdout: a message from the service wins, and
  // an empty object or a message of blanks falls back to the command's own sentence.
  struct Case {
    std::string verb;
    std::string given;
    std::string method;
    std::string path;
    std::string reply;  // the service's answer
    std::string out;
  };
  const std::vector<Case> cases = {
      {"add", "mara", "POST", "/v1/friends/mara/request", "{}", "Friend request sent.\n"},
      {"add", "@mara", "POST", "/v1/friends/mara/request", R"({"message": "Request sent to Mara."})",
       "Request sent to Mara.\n"},
      // Only one "@" is the mark of a username.
      {"add", "@@mara", "POST", "/v1/friends/@mara/request", "{}", "Friend request sent.\n"},
      {"accept", "@ada", "POST", "/v1/friends/ada/accept", "{}", "You are friends now.\n"},
      {"decline", "ada", "POST", "/v1/friends/ada/decline", R"({"message": "  "})", "Request declined.\n"},
      {"cancel", "bo", "DELETE", "/v1/friends/bo/request", "{}", "Request cancelled.\n"},
      {"remove", "jo", "DELETE", "/v1/friends/jo", "{}", "No longer friends.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.given);
    // Routes are cleared so that a command taking the wrong path cannot be answered by a route
    // left from an earlier row. Requests are cleared so that the count below is for this row
    // alone.
    service.clearRoutes();
    service.clearRequests();
    service.on(c.method, c.path, FakeService::json(200, c.reply));
    auto result = run({"friends", c.verb, c.given});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    // Exactly one request means that the username goes straight into the path, with no lookup
    // before it.
    EXPECT_EQ(service.count(), 1u);
  }

  // This relies on the last row of the table: routes are cleared at the start of a round, so the
  // one for removing jo still stands here. A new last row would have to keep that in mind.
  auto json = run({"--json", "friends", "remove", "jo"});
  EXPECT_EQ(json.out, inOrder(R"({"message": "No longer friends."})"));
}

TEST_F(FriendsCommand, AServiceRefusalEndsWithItsExitCode) {
  service.on("POST", "/v1/friends/ghost/accept",
             FakeService::json(404, R"({"message": "No request from ghost."})"));
  service.on("POST", "/v1/friends/mara/request",
             FakeService::json(422, R"({"message": "You are friends already."})"));

  auto missing = run({"friends", "accept", "ghost"});
  // The exit code tells the refusals apart: a 404 ends with 5, the 422 below with the general 1.
  EXPECT_EQ(missing.code, 5);
  EXPECT_EQ(missing.out, "");
  auto refused = run({"friends", "add", "mara"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "Error: You are friends already.\n");
}

TEST_F(FriendsCommand, UsageMistakesComeBeforeTheSignInCheckAndSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"add"}, "accepts 1 arg(s), received 0"},
      {{"remove", "mara", "jo"}, "accepts 1 arg(s), received 2"},
      {{"find"}, "requires at least 1 arg(s), only received 0"},
      {{"list", "mara"}, "unknown command \"mara\" for \"plovrin friends list\""},
      {{"add", "mara", "--note", "hi"}, "unknown flag: --note"},
      {{"accept", "mara", "-q"}, "unknown shorthand flag: 'q' in -q"},
      // Usernames go into the request's path.
      {{"add", "@"}, "not a username: \"@\""},
      {{"add", ""}, "not a username: \"\""},
      {{"remove", ".."}, "not a username: \"..\""},
      {{"remove", "@.."}, "not a username: \"@..\""},
      {{"cancel", "mara/../.."}, "not a username: \"mara/../..\""},
      {{"decline", "mara?x=1"}, "not a username: \"mara?x=1\""},
      {{"accept", "mara lind"}, "not a username: \"mara lind\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"friends"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Running signed out is what proves the order. If the sign-in check came first, the rows would
    // end with 4 instead of 2.
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }

  // These are correct commands, so they get as far as the sign-in check and end with 4. The first
  // vector is spelled out because the element type of the braced list is deduced from it; the
  // others then convert to that type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"friends", "list"},
                                               {"friends", "requests", "-q"},
                                               {"friends", "find", "mara"},
                                               {"friends", "suggestions"},
                                               {"friends", "add", "@mara"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
  }
  // Nothing clears the requests in this test, so the zero covers both loops.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(FriendsCommand, TheGroupAloneShowsItsHelpAndAnswersToFriend) {
  auto help = run({"friends"});
  EXPECT_EQ(help.code, 0) << help.err;
  // The search is for one unbroken block, so the text around it may change, but a new, renamed or
  // reordered subcommand must be entered here too.
  EXPECT_NE(help.out.find("Available Commands:\n"
                          "  accept      Accept a friend request\n"
                          "  add         Send a friend request (or accept theirs, if they sent one)\n"
                          "  cancel      Take back a friend request you sent\n"
                          "  decline     Decline a friend request\n"
                          "  find        Find people to add by name or username\n"
                          "  list        List your friends, with how well your taste matches\n"
                          "  remove      End a friendship\n"
                          "  requests    List friend requests waiting for an answer, sent to you and by you\n"
                          "  suggestions People you may know, and why\n"),
            std::string::npos)
      << help.out;

  service.on("GET", "/v1/friends", FakeService::json(200, kFriendsPage));
  // The singular is an alias of the group, and the subcommands and flags behind it work the same.
  auto alias = run({"friend", "list", "-q"});
  EXPECT_EQ(alias.code, 0) << alias.err;
  EXPECT_EQ(alias.out, "mara\njo\n");
}

}  // namespace
}  // namespace plovrin
