// The recommendations group against a fake service: the lists received and sent, sending with
// recipients and a note, taking one into a category, setting one aside, and the usage mistakes
// that must send nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// Runs the group's commands through the shared fixture, adding one helper for comparing JSON
// output as exact text.
struct RecommendationsCommand : CommandTest {
  // The JSON form of the text with its members in the order written: --json keeps the order of
  // a record's members.
  static std::string inOrder(std::string_view text) { return jsonForm(*parseJSON(text)); }
};

// Ids with a slug: they resolve without a request.
const std::string kMyFilmsID = "films-k7qm2x";
// The recommend path below is built on this topic id alone; the category id has no part in it.
const std::string kMyPastLivesID = "past-lives-a8b2c9";
const std::string kRecommendPath = "/v1/topics/past-lives-a8b2c9/recommendations";

// Holds both lists, as one request returns them. The second entry of each lacks optional members:
// rec2 has no note or date and a blank category, snt2 has no date or score. The first note begins
// with spaces and has two lines, to show trimming and shortening.
const char* const kRecommendationsInbox = R"({"inbox": {
    "recommendations": [
      {"id": "rec1", "status": "pending", "note": "  You will cry.\nTwice.",
        "createdAt": "2026-11-30T10:00:00Z",
       "sender": {"name": "Mara Lind", "username": "mara"},
       "topic": {"id": "past-lives-m1m1m1", "name": "Past Lives", "categoryName": "Films I love"},
       "suggestedCategoryId": "films-k7qm2x"},
      {"id": "rec2", "status": "pending",
       "sender": {"name": "Jo", "username": "jo"},
       "topic": {"id": "dune-j2j2j2", "name": "Dune", "categoryName": "   "}}],
    "sent": [
      {"id": "snt1", "createdAt": "2026-11-02T08:00:00Z", "recipient": {"name": "Ada", "username": "ada"},
       "topic": {"id": "heat-a3a3a3", "name": "Heat"}, "outcome": "rated", "score": 8.5},
      {"id": "snt2", "recipient": {"name": "Bo", "username": "bo"},
       "topic": {"id": "heat-a3a3a3", "name": "Heat"}, "outcome": "pending"}]}})";

TEST_F(RecommendationsCommand, ListShowsWhatFriendsSentWithTheirCategoryAndNote) {
  service.on("GET", "/v1/recommendations", FakeService::json(200, kRecommendationsInbox));

  auto plain = run({"recommendations", "list"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // A blank category of the sender's shows as "-".
  EXPECT_EQ(plain.out,
            "ID    FROM   TOPIC       THEIR CATEGORY  NOTE\n"
            "rec1  @mara  Past Lives  Films I love    You will cry.\n"
            "rec2  @jo    Dune        -               \n");
  EXPECT_EQ(plain.err, "");

  // Also covers the `recs` alias.
  auto quiet = run({"recs", "list", "-q"});
  EXPECT_EQ(quiet.out, "rec1\nrec2\n");

  auto json = run({"--json", "recommendations", "list"});
  // The JSON keeps what the table shortens: the whole note with its leading spaces and second
  // line, and the blank category as it came. Members absent from the reply appear as null.
  EXPECT_EQ(json.out, inOrder(R"([
      {"id": "rec1", "status": "pending", "note": "  You will cry.\nTwice.",
        "createdAt": "2026-11-30T10:00:00Z",
       "sender": {"name": "Mara Lind", "username": "mara"},
       "topic": {"id": "past-lives-m1m1m1", "name": "Past Lives", "categoryName": "Films I love"},
       "suggestedCategoryId": "films-k7qm2x"},
      {"id": "rec2", "status": "pending", "note": null, "createdAt": null,
       "sender": {"name": "Jo", "username": "jo"},
       "topic": {"id": "dune-j2j2j2", "name": "Dune", "categoryName": "   "}}])"));
}

TEST_F(RecommendationsCommand, ListSentShowsWhatBecameOfThem) {
  service.on("GET", "/v1/recommendations", FakeService::json(200, kRecommendationsInbox));

  auto plain = run({"recommendations", "list", "--sent"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // The score of snt1 is not a column and shows up in the JSON alone. snt2 has no date, so its
  // last cell is empty and the line ends in the gap before it.
  EXPECT_EQ(plain.out,
            "ID    TO    TOPIC  OUTCOME  SENT\n"
            "snt1  @ada  Heat   rated    2026-11-02\n"
            "snt2  @bo   Heat   pending  \n");

  auto quiet = run({"recommendations", "list", "--sent", "-q"});
  EXPECT_EQ(quiet.out, "snt1\nsnt2\n");

  auto json = run({"--json", "recommendations", "list", "--sent"});
  EXPECT_EQ(json.out, inOrder(R"([
      {"id": "snt1", "createdAt": "2026-11-02T08:00:00Z", "recipient": {"name": "Ada", "username": "ada"},
       "topic": {"id": "heat-a3a3a3", "name": "Heat"}, "outcome": "rated", "score": 8.5},
      {"id": "snt2", "createdAt": null, "recipient": {"name": "Bo", "username": "bo"},
       "topic": {"id": "heat-a3a3a3", "name": "Heat"}, "outcome": "pending", "score": null}])"));
}

TEST_F(RecommendationsCommand, EmptyListsSayNothingHere) {
  // The inbox has neither list, which has to read the same as two empty ones.
  service.on("GET", "/v1/recommendations", FakeService::json(200, R"({"inbox": {}})"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"recommendations", "list"},
        std::vector<std::string>{"recommendations", "list", "--sent"}}) {
    auto plain = run(args);
    EXPECT_EQ(plain.code, 0) << plain.err;
    // The remark goes to stderr, so a script that reads stdout gets no lines instead of a sentence
    // it would take for an id.
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, "Nothing here.\n");
  }
  // With --json an empty list is still a valid document.
  EXPECT_EQ(run({"--json", "recommendations", "list", "--sent"}).out, "[]\n");
}

TEST_F(RecommendationsCommand, SendNamesTheRecipientsWithoutTheirAtAndTheNoteOnlyWhenThereIsOne) {
  service.on("POST", kRecommendPath, FakeService::json(200, R"({"message": "Recommended to 2 friends."})"));
  struct Case {
    std::vector<std::string> more;  // after the topic
    std::string stdinText;
    std::string body;
  };
  // The second case ends its stdin text with \r\n, which is dropped, while the line break inside
  // the note stays. In the third only one "@" is removed, so "@@odd" becomes "@odd", and the empty
  // note leaves the member out of the body.
  const std::vector<Case> cases = {
      {{"@mara", "jo", "--note", "Bring tissues"},
       "",
       R"({"recipients": ["mara", "jo"], "note": "Bring tissues"})"},
      {{"mara", "--note", "-"},
       "You will cry.\nTwice.\r\n",
       R"({"recipients": ["mara"], "note": "You will cry.\nTwice."})"},
      {{"@@odd", "--note", ""}, "", R"({"recipients": ["@odd"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"recommendations", "send", kMyFilmsID, kMyPastLivesID};
    args.insert(args.end(), c.more.begin(), c.more.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Recommended to 2 friends.\n");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
  // Names resolve through the lists; the ids with a slug above cost no request.
  EXPECT_EQ(service.count(), cases.size());
}

TEST_F(RecommendationsCommand, SendResolvesTheTopicByNameAndSaysSentWhenTheServiceIsSilent) {
  // The arguments are names here, so the topic is found in two steps: the category's id from this
  // list, then the topic's id from that category's own list.
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"}]})"));
  // Without a message in the reply the command prints its own "Sent.", and --json wraps the same
  // word in an object.
  service.on("POST", kRecommendPath, FakeService::json(200, "{}"));

  // "past lives" has to match "Past Lives", so names are compared without regard to case.
  auto result = run({"recs", "send", "Films", "past lives", "mara"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Sent.\n");
  auto json = run({"--json", "recommendations", "send", "Films", "Past Lives", "mara"});
  EXPECT_EQ(json.out, inOrder(R"({"message": "Sent."})"));
}

TEST_F(RecommendationsCommand, AcceptTakesItIntoTheCategoryGiven) {
  // Needed by the first run, which gives the category by name. The other two give an id with a
  // slug and do not depend on the list.
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("POST", "/v1/recommendations/rec1/accept",
             FakeService::json(200, R"({"message": "Past Lives is in Films.",
                 "data": {"topic": {"id": "past-lives-n3n3n3", "name": "Past Lives",
                   "categoryId": "films-k7qm2x"}}})"));

  auto plain = run({"recommendations", "accept", "rec1", "--category", "films"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Past Lives is in Films.\n");
  // The name typed was "films", but the body must carry the id it stands for.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"category": "films-k7qm2x"})"));

  auto quiet = run({"recommendations", "accept", "rec1", "--category", kMyFilmsID, "-q"});
  // The new topic's id, ready for a next command, not the id rec1 that was given.
  EXPECT_EQ(quiet.out, "past-lives-n3n3n3\n");

  auto json = run({"--json", "recommendations", "accept", "rec1", "--category", kMyFilmsID});
  auto printed = nlohmann::json::parse(json.out);
  EXPECT_EQ(printed["message"], "Past Lives is in Films.");
  EXPECT_EQ(printed["topic"]["id"], "past-lives-n3n3n3");
  // The message and the topic are the only members: the reply's "data" wrapper must not come
  // through.
  EXPECT_EQ(printed.size(), 2u);
}

TEST_F(RecommendationsCommand, DismissSetsItAside) {
  // The two replies are used in order: the first has no message, so the command's own words
  // appear, and the second has one that replaces them.
  service.onSequence("POST", "/v1/recommendations/rec2/dismiss",
                     {FakeService::json(200, "{}"), FakeService::json(200, R"({"message": "Dismissed."})")});
  auto silent = run({"recommendations", "dismiss", "rec2"});
  EXPECT_EQ(silent.code, 0) << silent.err;
  EXPECT_EQ(silent.out, "Set aside.\n");
  auto told = run({"recommendations", "dismiss", "rec2"});
  EXPECT_EQ(told.out, "Dismissed.\n");
}

TEST_F(RecommendationsCommand, UsageMistakesComeBeforeTheSignInCheckAndSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The arguments follow `recommendations`, which the loop puts in front. The case with "mara" and
  // "@" shows that one bad recipient stops the whole send, although the first is valid. -q is
  // refused for send and dismiss, which do not offer it.
  const std::vector<Case> cases = {
      {{"accept", "rec1"}, "give the category to take it into with --category"},
      {{"accept", "rec1", "--category", " "}, "give the category to take it into with --category"},
      {{"accept", "..", "--category", "films"}, "not a recommendation id: \"..\""},
      {{"dismiss", "rec1/../../me"}, "not a recommendation id: \"rec1/../../me\""},
      {{"dismiss"}, "accepts 1 arg(s), received 0"},
      {{"send", kMyFilmsID, kMyPastLivesID}, "requires at least 3 arg(s), only received 2"},
      {{"send", kMyFilmsID, kMyPastLivesID, "mara", "@"}, "not a username: \"@\""},
      {{"send", kMyFilmsID, kMyPastLivesID, "mara", "-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"dismiss", "rec1", "-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"list", "--category", "films"}, "unknown flag: --category"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"recommendations"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Signed out on purpose: code 2 instead of 4 shows that the mistake was found before the
    // sign-in check.
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }

  // The same four commands with correct arguments, which must now stop at the sign-in check. The
  // ids with a slug leave send and accept nothing to look up first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"recommendations", "list"},
        {"recommendations", "send", kMyFilmsID, kMyPastLivesID, "mara"},
        {"recommendations", "accept", "rec1", "--category", kMyFilmsID},
        {"recommendations", "dismiss", "rec1"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
  }
  // Covers both loops: neither the mistakes nor the signed-out runs may reach the service.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(RecommendationsCommand, ARecommendationThatIsGoneIsNotFound) {
  service.on("POST", "/v1/recommendations/rec9/dismiss", FakeService::json(404, R"({"message": "Gone."})"));
  // Uses the singular alias of the group. The service's 404 becomes exit code 5, and stdout stays
  // empty, so the failure cannot be mistaken for a result.
  auto result = run({"recommendation", "dismiss", "rec9"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace plovrin
