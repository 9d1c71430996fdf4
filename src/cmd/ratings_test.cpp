// Rating: the parsing of scores, dates and dimension scores, `rate` from the names to the line it
// prints, and the `ratings` group.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/rating_flags.h"
#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::kTopicPath;
using testing::LibraryCommandTest;
using testing::topicReply;

// ---- Scores, dates, dimension scores ---------------------------------------------------------

TEST(ParseScore, ReadsNumbersAndRefusesTheRest) {
  struct Case {
    std::string text;
    double want;
  };
  // The accepted forms exercise the steps of parseScore: spaces are trimmed, a comma becomes a
  // point, a leading plus is dropped, and from_chars handles the exponent and the bare .5. Both 85
  // and -2 pass because the range of a scale isn't checked here.
  for (const auto& c : std::vector<Case>{
           {"8.5", 8.5}, {" 7,5 ", 7.5}, {"1e1", 10}, {"+3", 3}, {"-2", -2}, {"85", 85}, {".5", 0.5}}) {
    auto score = parseScore(c.text);
    ASSERT_TRUE(score) << c.text << ": " << score.error().message();
    EXPECT_DOUBLE_EQ(*score, c.want) << c.text;
  }
  // Refused at different points: empty and blank text before any parsing, "abc" with no number at
  // all, "8 .5" and "0x10" because reading stops at the space and at the x, "NaN" and "inf" for
  // not being finite, "1e400" for overflowing a double.
  for (const std::string text :
       {"", "  ", "abc", "8.5x", "7,5,1", "8 .5", "NaN", "inf", "1e400", "+-1", "0x10"}) {
    auto score = parseScore(text);
    ASSERT_FALSE(score) << text;
    EXPECT_EQ(score.error().message(), "the score must be a number, like 7.5") << text;
  }
}

TEST(CheckDate, TakesOnlyRealCalendarDates) {
  // February 29 is real in 2024, divisible by 4, and in 2000, divisible by 400.
  for (const std::string date : {"2026-10-01", "2024-02-29", "2000-02-29", "2026-12-31"}) {
    EXPECT_TRUE(checkDate(date)) << date;
  }
  // The failures cover both halves of checkDate. By the calendar, 1900 divides by 100 but not by
  // 400, so its February has 28 days; April has 30; months 00 and 13 are out of range. By the
  // shape, " 2026-10-01" has eleven characters, since a date isn't trimmed the way a score is, and
  // "2026-1-5" lacks the zeros.
  for (const std::string date :
       {"2026-02-29", "1900-02-29", "2026-02-30", "2026-04-31", "2026-13-01", "2026-00-10", "2026-1-5",
        "2026/10/01", " 2026-10-01", "2026-10-01T10:00", "", "yesterday"}) {
    auto checked = checkDate(date);
    ASSERT_FALSE(checked) << date;
    EXPECT_EQ(checked.error().message(), "the date looks like 2026-10-01, got \"" + date + "\"");
  }
}

TEST(LocalDate, IsTheLocalCalendarDay) {
  // Single-digit months and days must be padded, because the result is sent in the same YYYY-MM-DD
  // form that checkDate demands.
  EXPECT_EQ(localDate(localNoon(2026, 3, 9)), "2026-03-09");
  EXPECT_EQ(localDate(localNoon(2024, 12, 31)), "2024-12-31");
}

TEST(DimensionScores, ScoreEveryDimensionByNameOrID) {
  const std::vector<api::Dimension> scale = {
      {"d-story", "Story"}, {"d-acting", "Acting"}, {"d-look", "Look"}};
  struct Case {
    std::vector<std::string> values;
    std::map<std::string, double> want;
    std::string problem;
  };
  // The second case matches one dimension by name ignoring case, one by name with spaces around it
  // and one by id. Repeating Story keeps 6, the later score, but doesn't stand in for a missing
  // Look: Story, Story and Acting give two entries for three dimensions. "D-LOOK" fails because
  // ids are compared exactly.
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{"story=8", " Acting =7", "d-look=9,5"}, {{"d-acting", 7}, {"d-look", 9.5}, {"d-story", 8}}, ""},
      {{"Story=8", "Story=6", "Acting=7", "Look=9"}, {{"d-acting", 7}, {"d-look", 9}, {"d-story", 6}}, ""},
      {{"Story=8", "Acting=7"}, {}, "rate every dimension: Story, Acting, Look"},
      {{"Story=8", "Story=9", "Acting=7"}, {}, "rate every dimension: Story, Acting, Look"},
      {{"Plot=8", "Acting=7", "Look=9"},
       {},
       "no dimension is named \"Plot\"; the scale has Story, Acting, Look"},
      {{"D-LOOK=8"}, {}, "no dimension is named \"D-LOOK\"; the scale has Story, Acting, Look"},
      {{"Story8"}, {}, "--dim looks like name=score, such as Story=8, got \"Story8\""},
      {{"Story=great"}, {}, "the score must be a number, like 7.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.empty() ? "none" : c.values[0]);
    auto scores = dimensionScores(c.values, scale);
    if (c.problem.empty()) {
      ASSERT_TRUE(scores) << scores.error().message();
      EXPECT_EQ(*scores, c.want);
    } else {
      ASSERT_FALSE(scores);
      EXPECT_EQ(scores.error().message(), c.problem);
    }
  }
  auto flat = dimensionScores({"Story=8"}, {});
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error().message(), "this category's scale has no dimensions; give one score");
}

// ---- rate -----------------------------------------------------------------------------------

class RateCommand : public LibraryCommandTest {
 protected:
  // A default reply for the posts; a test that needs another one registers the same route again.
  // The score of 8.5 is fixed, so the test that varies the flags compares the body sent and not
  // the line printed.
  void SetUp() override {
    service.on("POST", kTopicPath + "/ratings",
               FakeService::json(201, R"({"data": {"id": "r-new", "overallScoreValue": 8.5,
                                                    "experiencedAt": "2026-12-03T00:00:00Z"}})"));
  }
};

// The whole road: both names resolved, the topic read with its scale, the rating posted, the
// expired token renewed on the way and kept in the configuration file.
TEST_F(RateCommand, ByNamesWithAnExpiredToken) {
  const auto config = std::filesystem::path(::testing::TempDir()) / "plovrin-rate-road.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command opens it.
  std::ofstream(config) << R"({"host": ")" << service.url()
                        << R"(", "token": "old-a", "refreshToken": "old-r", "username": "mara"})";
  // Every route of the API refuses the expired token.
  auto signedIn = [](FakeReply reply) -> FakeService::Handler {
    // The reply is captured by value, because the handler is called after signedIn has returned.
    return [reply](const RecordedRequest& request) {
      if (request.header("Authorization") != "Bearer new-a") {
        return FakeService::json(401, R"({"message": "Unauthenticated."})");
      }
      return reply;
    };
  };
  // Left outside signedIn, since the renewal has to work while the old token is still refused. The
  // refresh token changes too, which is why it must be stored.
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "new-a", "refresh_token": "new-r"})"));
  // Both names begin with "Film", so the category has to be matched on its whole name, ignoring
  // case, for the later routes to be hit.
  service.on("GET", "/v1/categories",
             signedIn(FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"},
                                                           {"id": "film-notes-q2w3e4", "name": "Film notes"}],
                                               "meta": {"current_page": 1, "last_page": 1, "total": 2}})")));
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             signedIn(FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"}],
                                               "meta": {"current_page": 1, "last_page": 1, "total": 1}})")));
  service.on("GET", kTopicPath, signedIn(FakeService::json(200, topicReply())));
  service.on("POST", kTopicPath + "/ratings",
             signedIn(FakeService::json(201, R"({"data": {"id": "r-new", "overallScoreValue": 8.5,
                                                            "experiencedAt": "2026-12-03"}})")));

  // The fixed clock makes the default date 2026-12-03; the real day would not do, as the body is
  // compared below.
  auto result = runPlovrin({"rate", "films", "Past Lives", "8.5"},
                           {.env = {{"PLOVRIN_CONFIG", config.string()}},
                            .setup = [](App& app) { app.Now = [] { return localNoon(2026, 12, 3); }; }});

  EXPECT_EQ(result.code, 0) << result.err;
  // 8.5 on a ten-step scale draws eight full squares, one half and one empty.
  EXPECT_EQ(result.out,
            "Rated Past Lives \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 8.5/10 (rating "
            "r-new).\n");
  EXPECT_EQ(result.err, "");
  // The last request is the one looked at, because the first was refused with 401 and sent again
  // with the new token.
  EXPECT_EQ(service.requests("GET", "/v1/categories").back().queryValue("search"), "films");
  EXPECT_EQ(service.requests("GET", "/v1/categories/films-k7qm2x/topics").back().queryValue("search"),
            "Past Lives");
  // One renewal serves the whole run: the first refused request triggers it, and the later ones
  // already carry new-a.
  EXPECT_EQ(service.count("POST", "/oauth/token"), 1u);
  auto posted = service.requests("POST", kTopicPath + "/ratings");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].header("Authorization"), "Bearer new-a");
  EXPECT_EQ(bodyOf(posted[0]), jsonText(R"({"experienced_at": "2026-12-03", "notes": null,
                                                          "overall_score": 8.5})"));
  // The file held old-r before, so finding new-r proves the renewed refresh token was written
  // back.
  std::stringstream kept;
  kept << std::ifstream(config).rdbuf();
  EXPECT_NE(kept.str().find("\"new-r\""), std::string::npos) << kept.str();
}

TEST_F(RateCommand, PrintsTheRatingAsJSON) {
  service.on("GET", kTopicPath, FakeService::json(200, topicReply()));
  service.on("POST", kTopicPath + "/ratings",
             FakeService::json(201, R"({"message": "Rated.", "data": {"id": "r-new", "overallScoreValue": 8.5,
                                                                       "experiencedAt": "2026-12-03"}})"));
  auto result = run({"rate", testing::kCategoryID, testing::kTopicID, "8.5", "--json"});
  EXPECT_EQ(result.code, 0) << result.err;
  // The reply names its score overallScoreValue and has no notes; the output uses the command's
  // own field names and prints the absent note as null.
  EXPECT_EQ(result.out,
            "{\n"
            "  \"message\": \"Rated.\",\n"
            "  \"rating\": {\n"
            "    \"id\": \"r-new\",\n"
            "    \"score\": 8.5,\n"
            "    \"experiencedAt\": \"2026-12-03\",\n"
            "    \"notes\": null\n"
            "  }\n"
            "}\n");
}

TEST_F(RateCommand, SendsTheScoreDateNoteOrDimensions) {
  const std::string dimensions = R"([{"id": "d-story", "name": "Story", "weight": 2},
                                     {"id": "d-look", "name": "Look", "weight": 1}])";
  struct Case {
    std::vector<std::string> flags;
    std::string stdinText;
    std::string dimensions;
    std::string body;
  };
  // What the cases settle: a decimal comma goes out as 7.5, an explicit date replaces today's, a
  // note from standard input loses its line ends but keeps its trailing spaces, a blank note is
  // sent as null, and dimensions match by name or id. With --dim the body carries
  // dimension_ratings and no overall_score.
  const std::vector<Case> cases = {
      {{"7,5"}, "", "[]", R"({"experienced_at": "2026-12-03", "notes": null, "overall_score": 7.5})"},
      {{"9", "--date", "2026-10-01", "--note", "Better the second time"},
       "",
       "[]",
       R"({"experienced_at": "2026-10-01", "notes": "Better the second time", "overall_score": 9})"},
      {{"9", "--undated", "--note", "-"},
       "From stdin  \r\n\r\n",
       "[]",
       R"({"experienced_at": null, "notes": "From stdin  ", "overall_score": 9})"},
      {{"6", "--note", "   "},
       "",
       "[]",
       R"({"experienced_at": "2026-12-03", "notes": null, "overall_score": 6})"},
      {{"--dim", "story=8", "--dim", "d-look=9.5"},
       "",
       dimensions,
       R"({"dimension_ratings": {"d-look": 9.5, "d-story": 8}, "experienced_at": "2026-12-03", "notes": )"
       R"(null})"},
      // One overall score on a scale with dimensions rates it overall.
      {{"7"}, "", dimensions, R"({"experienced_at": "2026-12-03", "notes": null, "overall_score": 7})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags[0] + " " + c.body);
    // Earlier cases posted to the same route, so without this the count of one below would fail
    // from the second case on.
    service.clearRequests();
    service.on("GET", kTopicPath, FakeService::json(200, topicReply("[]", c.dimensions)));
    std::vector<std::string> args = {"rate", testing::kCategoryID, testing::kTopicID};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    auto posted = service.requests("POST", kTopicPath + "/ratings");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(bodyOf(posted[0]), jsonText(c.body));
  }
}

// Mistakes that need no service are reported before the sign-in check, so they show even
// signed out, and nothing is sent.
TEST_F(RateCommand, UsageMistakesComeBeforeTheSignInCheck) {
  checkRoutesUsed = false;  // the routes are there for requests that must not come
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // No route answers for films or x, and none is needed: these mistakes are found before a lookup.
  // The first two cases are the neither and the both of the score and --dim test, and share a
  // message. --score "" counts as given, so it fails as a bad number and not as nothing to change.
  const std::vector<Case> cases = {
      {{"rate", "films", "x"}, "give a score, or --dim scores for each dimension"},
      {{"rate", "films", "x", "8", "--dim", "Story=8"}, "give a score, or --dim scores for each dimension"},
      {{"rate", "films"}, "accepts between 2 and 3 arg(s), received 1"},
      {{"rate", "films", "x", "great"}, "the score must be a number, like 7.5"},
      {{"rate", "films", "x", "8", "--date", "2026-02-30"},
       "the date looks like 2026-10-01, got \"2026-02-30\""},
      {{"rate", "films", "x", "8", "--date", "2026-1-5"}, "the date looks like 2026-10-01, got \"2026-1-5\""},
      {{"rate", "films", "x", "8", "--undated", "--date", "2026-01-05"},
       "give --date or --undated, not both"},
      {{"rate", "films", "x", "--dim", "Story8"},
       "--dim looks like name=score, such as Story=8, got \"Story8\""},
      {{"ratings", "edit", "films", "x", "latest"},
       "give what to change: --score, --dim, --date, --undated or --note"},
      {{"ratings", "edit", "films", "x", "latest", "--score", "9", "--dim", "Story=8"},
       "give --score or --dim, not both"},
      {{"ratings", "edit", "films", "x", "latest", "--score", ""}, "the score must be a number, like 7.5"},
      {{"ratings", "edit", "films", "x", "latest", "--date", "01.10.2026"},
       "the date looks like 2026-10-01, got \"01.10.2026\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = runWith({.args = c.args, .signedIn = false});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // Counts requests of every kind over all the cases, as nothing clears them in between.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(RateCommand, DimensionMistakesStopBeforeTheRatingIsSent) {
  checkRoutesUsed = false;  // the routes are there for requests that must not come
  const std::string threeDimensions =
      R"([{"id": "d-story", "name": "Story"}, {"id": "d-play", "name": "Gameplay"},
                                          {"id": "d-look", "name": "Look"}])";
  struct Case {
    std::string dimensions;
    std::vector<std::string> dims;
    std::string message;
  };
  // These can be found only once the topic's scale is known. The second case gives three values
  // but scores just two dimensions, because the later Story replaces the earlier.
  const std::vector<Case> cases = {
      {threeDimensions, {"Story=8", "Look=9"}, "rate every dimension: Story, Gameplay, Look"},
      {threeDimensions, {"Story=8", "Story=9", "Look=9"}, "rate every dimension: Story, Gameplay, Look"},
      {threeDimensions,
       {"Story=8", "Plot=9", "Look=9"},
       "no dimension is named \"Plot\"; the scale has Story, Gameplay, Look"},
      {"[]", {"Story=8"}, "this category's scale has no dimensions; give one score"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    service.on("GET", kTopicPath, FakeService::json(200, topicReply("[]", c.dimensions)));
    std::vector<std::string> args = {"rate", testing::kCategoryID, testing::kTopicID};
    for (const auto& dim : c.dims) args.insert(args.end(), {"--dim", dim});
    auto result = run(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  EXPECT_EQ(service.count("POST", kTopicPath + "/ratings"), 0u);
}

// ---- ratings --------------------------------------------------------------------------------

const std::string kTwoRatings = R"([
  {"id": "r-2", "overallScoreValue": 8.5, "experiencedAt": "2026-11-02",
   "notes": "  Second time.\nMore lines",
   "dimensionRatings": [{"id": "d-story", "name": "Story", "score": 8}, {"id": "d-look", "name": "Look",
    "score": 9}]},
  {"id": "r-1", "score": 7, "experiencedAt": null,
   "notes": "A note that runs on and on well past the sixty characters that fit",
   "dimensionRatings": [{"id": "d-story", "name": "Story", "score": 7.5}, {"id": "d-look", "name": "Look",
    "score": 6}]}
])";
const std::string kTwoDimensions =
    R"([{"id": "d-story", "name": "Story"}, {"id": "d-look", "name": "Look"}])";

class RatingsCommand : public LibraryCommandTest {
 protected:
  // r-2 comes first in the reply, which makes it the one that latest means in these tests. The two
  // ratings differ in how the score is keyed and in having a date, so both forms are read.
  void SetUp() override {
    service.on("GET", kTopicPath, FakeService::json(200, topicReply(kTwoRatings, kTwoDimensions)));
  }
};

TEST_F(RatingsCommand, ListPrintsTheHistoryNewestFirst) {
  auto table = run({"ratings", "list", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(table.code, 0) << table.err;
  // The NOTE column shows the first line without its leading spaces and cuts a long one: 57
  // characters and three dots make 60. The overall score prints with one decimal, 7.0, while
  // dimension scores print as 8 or 7.5. A null date reads undated.
  EXPECT_EQ(table.out,
            "RATING  DATE        SCORE              DIMENSIONS         NOTE\n"
            "r-2     2026-11-02  \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 8.5/10  "
            "Story 8, Look 9    Second time.\n"
            "r-1     undated     \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1\u25a1\u25a1 7.0/10  "
            "Story 7.5, Look 6  A note that runs on and on well past the sixty characters...\n");

  // history is the alias of list; -q leaves the ids alone, one to a line, in table order.
  auto quiet = run({"ratings", "history", testing::kCategoryID, testing::kTopicID, "-q"});
  EXPECT_EQ(quiet.out, "r-2\nr-1\n");
}

TEST_F(RatingsCommand, ListOfATopicNeverRated) {
  service.on("GET", kTopicPath, FakeService::json(200, topicReply()));
  auto plain = run({"ratings", "list", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Not rated yet.\n");
  // With --json the notice gives way to an empty array, so a script can still parse the output.
  auto json = run({"ratings", "list", testing::kCategoryID, testing::kTopicID, "--json"});
  EXPECT_EQ(json.out, "[]\n");
}

TEST_F(RatingsCommand, EditSendsTheRatingWithOnlyTheChangesMade) {
  struct Case {
    std::vector<std::string> flags;
    std::string stdinText;
    std::string body;
  };
  // The bodies show what merge keeps. A new date leaves the dimension scores and the note, spaces
  // included; a new score drops the dimension scores; --note "" and --undated send null for each;
  // and r-1, undated from the start, stays so when its scores and note change.
  const std::vector<Case> cases = {
      // Dimension scores stay dimension scores when only the date changes.
      {{"latest", "--date", "2026-09-30"},
       "",
       R"({"dimension_ratings": {"d-look": 9, "d-story": 8}, "experienced_at": "2026-09-30",
           "notes": "  Second time.\nMore lines"})"},
      {{"latest", "--score", "9"},
       "",
       R"({"experienced_at": "2026-11-02", "notes": "  Second time.\nMore lines", "overall_score": 9})"},
      {{"latest", "--note", "", "--undated"},
       "",
       R"({"dimension_ratings": {"d-look": 9, "d-story": 8}, "experienced_at": null, "notes": null})"},
      {{"r-1", "--dim", "Story=9", "--dim", "look=8", "--note", "-"},
       "Rewatched\n",
       R"({"dimension_ratings": {"d-look": 8, "d-story": 9}, "experienced_at": null, "notes": "Rewatched"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags[1]);
    service.clearRequests();
    // The route carries the id that latest must turn into, so the count below proves the lookup.
    const std::string id = c.flags[0] == "latest" ? "r-2" : c.flags[0];
    // The same score and date come back for each case, and the printed line follows this reply: it
    // says 2026-09-30 even where --undated was sent.
    service.on("PUT", kTopicPath + "/ratings/" + id,
               FakeService::json(200, R"({"data": {"id": ")" + id + R"(", "overallScoreValue": 9,
                                                     "experiencedAt": "2026-09-30"}})"));
    std::vector<std::string> args = {"ratings", "edit", testing::kCategoryID, testing::kTopicID};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Saved rating " + id +
                  " of Past Lives: \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1 9.0/10, "
                  "2026-09-30.\n");
    auto sent = service.requests("PUT", kTopicPath + "/ratings/" + id);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(sent[0]), jsonText(c.body));
  }
}

TEST_F(RatingsCommand, EditOrDeleteOfARatingThatIsNotThere) {
  // The topic is there but the id isn't in it, which ends in code 5 and not the 2 of a usage
  // error.
  auto unknown = run({"ratings", "edit", testing::kCategoryID, testing::kTopicID, "r-9", "--score", "5"});
  EXPECT_EQ(unknown.code, 5);
  EXPECT_EQ(unknown.err,
            "Error: Past Lives has no rating \"r-9\" of yours; `plovrin ratings list` shows their ids\n");

  service.on("GET", kTopicPath, FakeService::json(200, topicReply()));
  for (const std::string verb : {"edit", "delete"}) {
    std::vector<std::string> args = {"ratings", verb, testing::kCategoryID, testing::kTopicID, "latest"};
    // An edit with nothing to change would stop as a usage error before the topic is read.
    if (verb == "edit") args.insert(args.end(), {"--score", "5"});
    auto never = run(args);
    EXPECT_EQ(never.code, 5) << verb;
    EXPECT_EQ(never.err, "Error: Past Lives has no ratings of yours yet\n") << verb;
  }
  EXPECT_EQ(service.count("PUT", kTopicPath + "/ratings/r-9"), 0u);
}

TEST_F(RatingsCommand, DeleteMovesTheRatingToTheTrash) {
  // The reply's body has no message, so the command's fallback line is printed. The id for the
  // undo hint comes from the header, and the hint goes to the error stream, apart from the result.
  service.on("DELETE", kTopicPath + "/ratings/r-2",
             FakeService::json(200, "{}", {{"Plovrin-Trash-Item", "trash-r2"}}));
  auto result = run({"ratings", "delete", testing::kCategoryID, testing::kTopicID, "latest"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Rating deleted.\n");
  EXPECT_EQ(result.err, "It is in the trash. Undo: plovrin trash restore trash-r2\n");
  EXPECT_EQ(service.count("DELETE", kTopicPath + "/ratings/r-2"), 1u);
}

}  // namespace
}  // namespace plovrin
