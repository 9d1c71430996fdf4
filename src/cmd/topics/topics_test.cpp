// The topics group: the printing of one topic, and list, view, add, edit, delete and move.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/topic_print.h"
#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::kTopicPath;
using testing::LibraryCommandTest;
using testing::topicReply;

// Both bars show the share of the scale, so 85 on a scale of 0 to 100 is drawn with the same boxes
// as 8.5 of 10, half box included.
const std::string kBoxes9 = "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1";   // 9 of 10
const std::string kBoxes85 = "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1";  // 8.5 of 10

// ---- Printing a topic -----------------------------------------------------------------------

TEST(ProgressOf, ShowsWhatIsKnown) {
  struct Case {
    api::Tracking tracking;
    std::string want;
  };
  // The current value decides: without it the text is empty, even when total and unit are known,
  // while a 0 is shown as progress. The two leading spaces belong to the result, since it is
  // appended to the status. Numbers lose trailing zeros and never turn to exponents, so 1e7 reads
  // 10000000.
  const std::vector<Case> cases = {
      {{.Status = "in_progress"}, ""},
      {{.Status = "in_progress", .ProgressTotal = 412, .ProgressUnit = "page"}, ""},
      {{.ProgressCurrent = 120, .ProgressTotal = 412, .ProgressUnit = "page"}, "  120/412 page"},
      {{.ProgressCurrent = 7}, "  7"},
      {{.ProgressCurrent = 7.5, .ProgressUnit = "hour"}, "  7.5 hour"},
      {{.ProgressCurrent = 0, .ProgressTotal = 1e7}, "  0/10000000"},
      {{.ProgressCurrent = 0.125, .ProgressUnit = ""}, "  0.125"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressOf(c.tracking), c.want);
}

TEST(PrintTopic, LaysOutEachLineThatHasSomethingToSay) {
  // A topic with everything filled in, so each optional line of the layout appears once.
  api::TopicDetail full;
  full.Name = "Past Lives";
  full.CategoryName = "Films";
  full.Description = "Two childhood friends meet again.";
  full.ScaleMin = 1;
  full.ScaleMax = 10;
  full.Work = api::Work{.Kind = "movie", .Title = "Past Lives", .Year = 2023};
  full.Tracking = api::Tracking{
      .Status = "in_progress", .ProgressCurrent = 120, .ProgressTotal = 412, .ProgressUnit = "page"};
  // Two edges of the table: a note with several lines shows its first line alone, and a rating
  // without a date reads "undated". The note of 61 characters is one over the limit, so it is cut
  // to 57 and three dots, 60 in all.
  full.Ratings = {{.ID = "r-2", .Score = 9, .ExperiencedAt = "2026-11-02", .Notes = "Line one\nline two"},
                  {.ID = "r-1", .Score = 8.5, .Notes = std::string(61, 'x')}};

  // Leaves out the category, the year and the ratings: the title stands without a dot, the work
  // shows its kind alone, and a sentence takes the place of the table. The total of 272 pages
  // prints nothing because no current page is known.
  api::TopicDetail bare;
  bare.Name = "Piranesi";
  bare.ScaleMin = 1;
  bare.ScaleMax = 10;
  bare.Work = api::Work{.Kind = "book", .Title = "Piranesi"};
  bare.Tracking = api::Tracking{.Status = "planned", .ProgressTotal = 272, .ProgressUnit = "page"};

  // Has progress but no status, and then the whole status line is left out, progress included. Its
  // note of 60 characters is the longest that stays uncut, the other side of the limit tested
  // above. An empty date counts as no date.
  api::TopicDetail untracked;
  untracked.Name = "Aftersun";
  untracked.CategoryName = "Films";
  untracked.Tracking = api::Tracking{.ProgressCurrent = 3};
  untracked.Ratings = {{.ID = "r-9", .Score = 7, .ExperiencedAt = "", .Notes = std::string(60, 'y')}};
  untracked.ScaleMin = 1;
  untracked.ScaleMax = 10;

  struct Case {
    api::TopicDetail topic;
    std::string want;
  };
  // Widths are part of what is checked. The date column is as wide as its longest cell, so it
  // shrinks in the last case, where the one rating is undated. The DIMENSIONS column is there even
  // when no rating has any.
  const std::vector<Case> cases = {
      {full,
       "Past Lives \u00b7 Films\n"
       "Two childhood friends meet again.\n"
       "About: Past Lives (movie, 2023)\n"
       "Status: in_progress  120/412 page\n"
       "\n"
       "RATING  DATE        SCORE              DIMENSIONS  NOTE\n"
       "r-2     2026-11-02  " +
           kBoxes9 + " 9.0/10              Line one\n" + "r-1     undated     " + kBoxes85 +
           " 8.5/10              " + std::string(57, 'x') + "...\n"},
      {bare,
       "Piranesi\n"
       "About: Piranesi (book)\n"
       "Status: planned\n"
       "\n"
       "Not rated yet.\n"},
      {untracked,
       "Aftersun \u00b7 Films\n"
       "\n"
       "RATING  DATE     SCORE              DIMENSIONS  NOTE\n"
       "r-9     undated  \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1\u25a1\u25a1 7.0/10              " +
           std::string(60, 'y') + "\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // Stops at a failed print, since comparing its partial text would only hide the cause.
    ASSERT_TRUE(printTopic(out, c.topic));
    EXPECT_EQ(out.str(), c.want);
  }
}

// ---- list and view --------------------------------------------------------------------------

class TopicsCommand : public LibraryCommandTest {};

TEST_F(TopicsCommand, ListShowsScoreAndStatusWithThePageHint) {
  // The three topics differ where a row has a choice to make: a half score, a null rating with a
  // blank status, and a scale of 0 to 100 with no status at all. The last page is 2, which is what
  // calls for the hint.
  service.on("GET", "/v1/categories/films-k7qm2x/topics", FakeService::json(200, R"({"data": [
                 {"id": "past-lives-a8b2c9", "name": "Past Lives", "rating": 8.5, "scaleMin": 1,
                  "scaleMax": 10,
                  "status": "finished"},
                 {"id": "aftersun-b7c6d5", "name": "Aftersun", "rating": null, "scaleMin": 1, "scaleMax": 10,
                  "status": "  "},
                 {"id": "tar-c1d2e3", "name": "Tár", "rating": 85, "scaleMin": 0, "scaleMax": 100}],
               "meta": {"current_page": 1, "last_page": 2, "total": 5}})"));

  auto table =
      run({"topics", "list", testing::kCategoryID, "--sort", "rating", "--direction", "desc", "-s", "a"});
  EXPECT_EQ(table.code, 0) << table.err;
  // "Tár" lines up with the other names although its accented letter takes more than one byte:
  // columns are padded by what is seen, not by bytes.
  EXPECT_EQ(table.out,
            "ID                 NAME        SCORE              STATUS\n"
            "past-lives-a8b2c9  Past Lives  " +
                kBoxes85 +
                " 8.5/10  finished\n"
                "aftersun-b7c6d5    Aftersun    not rated          -\n"
                "tar-c1d2e3         Tár         \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 "
                "85/100  -\n");
  // The hint belongs on stderr, so that a table sent through a pipe holds rows and nothing else.
  EXPECT_EQ(table.err, "Page 1 of 2 (5 in all). Next: --page 2\n");
  auto request = service.last();
  EXPECT_EQ(request.queryValue("sort"), "rating");
  EXPECT_EQ(request.queryValue("direction"), "desc");
  EXPECT_EQ(request.queryValue("search"), "a");

  // Uses the singular group name as well. With -q there is no header and no hint, even though a
  // second page exists, because the output is meant for another command.
  auto quiet = run({"topic", "list", testing::kCategoryID, "-q"});
  EXPECT_EQ(quiet.out, "past-lives-a8b2c9\naftersun-b7c6d5\ntar-c1d2e3\n");
  EXPECT_EQ(quiet.err, "");
}

TEST_F(TopicsCommand, ViewPrintsTheTopicOrItsJSON) {
  service.on("GET", kTopicPath,
             FakeService::json(
                 200, topicReply(R"([{"id": "r-1", "overallScoreValue": 9, "experiencedAt": "2026-11-02",
                                                    "notes": "Again"}])",
                                 "[]", R"("tracking": {"status": "finished"})")));
  // Printed without "About:" or a description, as the reply holds neither a work nor a text.
  auto plain = run({"topics", "view", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "Past Lives \u00b7 Films\n"
            "Status: finished\n"
            "\n"
            "RATING  DATE        SCORE              DIMENSIONS  NOTE\n"
            "r-1     2026-11-02  " +
                kBoxes9 + " 9.0/10              Again\n");

  // Parsed and compared field by field, so the test does not depend on spacing or key order. The
  // names are those of the printed record; the category's name is included.
  auto json = run({"topics", "view", testing::kCategoryID, testing::kTopicID, "--json"});
  EXPECT_EQ(json.code, 0) << json.err;
  auto printed = nlohmann::json::parse(json.out);
  EXPECT_EQ(printed["name"], "Past Lives");
  EXPECT_EQ(printed["categoryName"], "Films");
  EXPECT_EQ(printed["tracking"]["status"], "finished");
  EXPECT_EQ(printed["ratings"][0]["id"], "r-1");
}

// ---- add ------------------------------------------------------------------------------------

class TopicsAddCommand : public LibraryCommandTest {
 protected:
  // Adding reads the category first, so each test of this class needs this route. Its "friends" is
  // what a topic gets when --visibility is missing, and having no dimensions is what makes --dim
  // fail.
  void SetUp() override {
    service.on(
        "GET", "/v1/categories/films-k7qm2x",
        FakeService::json(200, R"({"data": {"id": "films-k7qm2x", "name": "Films", "visibility": "friends",
                                                    "scaleMin": 1, "scaleMax": 10}})"));
  }
  // Sets the reply to the creation; calling it again changes the reply for the requests that
  // follow. The ratings are a parameter because the printed sentence depends on the ratings in the
  // reply and not on the flags sent.
  void replyWith(const std::string& ratings) {
    service.on(
        "POST", "/v1/categories/films-k7qm2x/topics",
        FakeService::json(201, R"({"data": {"id": "perfect-days-x1y2z3", "name": "Perfect Days", "scale": 10,
                                                    "ratings": )" +
                                   ratings + "}}"));
  }
  // Picks out the creations alone, leaving aside the read of the category that comes before each
  // of them.
  std::vector<RecordedRequest> posted() {
    return service.requests("POST", "/v1/categories/films-k7qm2x/topics");
  }
};

TEST_F(TopicsAddCommand, SendsTheTopicAndRatesItAtOnceWhenAsked) {
  struct Case {
    std::vector<std::string> flags;
    std::string stdinText;
    std::string ratings;  // of the reply
    std::string body;
    std::string out;
  };
  // Without a score the body has rate_now false and no rating fields. With --rate it gains the
  // score, the note and a day, though no --date was given. In the last case the description comes
  // from stdin without its final newline, and -q reduces the output to the id.
  const std::vector<Case> cases = {
      {{},
       "",
       "[]",
       R"({"description": null, "name": "Perfect Days", "rate_now": false, "visibility": "friends"})",
       "Added Perfect Days (perfect-days-x1y2z3).\n"},
      {{"--rate", "9", "--note", "Quiet and kind"},
       "",
       R"([{"id": "r-1", "overallScoreValue": 9}])",
       R"({"description": null, "name": "Perfect Days", "rate_now": true, "visibility": "friends",
           "experienced_at": "2026-12-03", "notes": "Quiet and kind", "overall_score": 9})",
       "Added Perfect Days (perfect-days-x1y2z3), rated " + kBoxes9 + " 9.0/10.\n"},
      {{"--status", "planned", "--visibility", "private", "--description", "-", "-q"},
       "A toilet cleaner in Tokyo.\n",
       "[]",
       R"({"description": "A toilet cleaner in Tokyo.", "name": "Perfect Days", "rate_now": false,
           "status": "planned", "visibility": "private"})",
       "perfect-days-x1y2z3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    // Forgets the requests of the case before; otherwise the count of one creation below would
    // fail from the second case on.
    service.clearRequests();
    replyWith(c.ratings);
    // The name is given as two arguments on purpose: they must reach the service as the single
    // name "Perfect Days".
    std::vector<std::string> args = {"topics", "add", testing::kCategoryID, "Perfect", "Days"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    ASSERT_EQ(posted().size(), 1u);
    // Both sides are brought to the same form first, so the order of keys and the line breaks in
    // the expected text do not matter.
    EXPECT_EQ(bodyOf(posted()[0]), jsonText(c.body));
  }
}

TEST_F(TopicsAddCommand, ACoverGoesAsAFormWithTheFields) {
  replyWith("[]");
  const auto cover = std::filesystem::path(::testing::TempDir()) / "perfect-days.jpg";
  std::ofstream(cover, std::ios::binary) << "JPEG\n";
  // The cover is readable and the category exists, so the dimension is the one thing wrong. It
  // must stop the command before the creation is sent.
  auto result = run({"topics", "create", testing::kCategoryID, "Perfect Days", "--cover", cover.string(),
                     "--dim", "Story=9"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "Error: this category's scale has no dimensions; give one score\n" + kUsageHint);
  EXPECT_EQ(posted().size(), 0u);

  result = run(
      {"topics", "create", testing::kCategoryID, "Perfect Days", "--cover", cover.string(), "--rate", "9"});
  EXPECT_EQ(result.code, 0) << result.err;
  const auto requests = posted();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  // With a cover the same fields are sent as parts of a form. A form holds text, so rate_now is
  // "1" here where the JSON body has true, and the score is the text "9".
  const RecordedPart* file = request.part("cover");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "perfect-days.jpg");
  EXPECT_EQ(file->content, "JPEG\n");
  ASSERT_NE(request.part("rate_now"), nullptr);
  EXPECT_EQ(request.part("rate_now")->content, "1");
  EXPECT_EQ(request.part("overall_score")->content, "9");
  EXPECT_EQ(request.part("visibility")->content, "friends");
}

TEST_F(TopicsAddCommand, NothingIsCreatedWhenAValueCannotBeRead) {
  // Some cases stop before any request is made, so the routes may go unused, which the fixture
  // would otherwise count as a failure.
  checkRoutesUsed = false;  // the routes are there for requests that must not come
  replyWith("[]");
  struct Case {
    std::vector<std::string> flags;
    std::string message;
  };
  // The two stdin cases differ in who comes first. In one the description takes stdin and the note
  // is refused, in the other the note takes it and the cover is refused, which covers both ends of
  // the reading order in addTopic.
  const std::vector<Case> cases = {
      {{"--rate", ""}, "the score must be a number, like 7.5"},
      {{"--rate", "9", "--date", "2026-02-30"}, "the date looks like 2026-10-01, got \"2026-02-30\""},
      {{"--description", "-", "--rate", "9", "--note", "-"},
       "only one value can be read from stdin (-) per command"},
      {{"--note", "-", "--rate", "9", "--cover", "-"},
       "only one value can be read from stdin (-) per command"},
      {{"--cover", "/no/such/cover.jpg"}, "cannot read /no/such/cover.jpg: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"topics", "add", testing::kCategoryID, "Perfect Days"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args, "from stdin");
    EXPECT_EQ(result.code, 2);
    // A search from position 0 that must answer 0 is a test of the beginning only. The cover's
    // message goes on with the reason from the system, which differs between machines.
    EXPECT_EQ(result.err.rfind("Error: " + c.message, 0), 0u) << result.err;
  }
  // Checked once after the loop: the requests are not cleared between cases, so a creation in any
  // of them would show here.
  EXPECT_EQ(posted().size(), 0u);
}

// ---- edit, delete, move ---------------------------------------------------------------------

TEST_F(TopicsCommand, EditSendsTheWholeTopicWithTheChanges) {
  // The stored description has spaces around it. The second case, which does not touch it, expects
  // "Old words." to be sent back, so the text is trimmed when the topic is read.
  service.on("GET", kTopicPath,
             FakeService::json(200, topicReply("[]", "[]",
                                               R"("description": "  Old words. ",
                                                                     "visibility": "friends")")));
  service.on("PUT", kTopicPath,
             FakeService::json(200, R"({"data": {"id": "past-lives-a8b2c9", "name": "Past Lives"}})"));
  struct Case {
    std::vector<std::string> flags;
    std::string stdinText;
    std::string body;
  };
  // Each body holds all three fields, whatever was changed. The cases show an explicit empty
  // description, two changed fields beside a kept one, and a text from stdin that keeps its inner
  // line breaks but loses the last.
  const std::vector<Case> cases = {
      {{"--description", ""}, "", R"({"name": "Past Lives", "description": "", "visibility": "friends"})"},
      {{"--name", "Past Lives (2023)", "--visibility", "private"},
       "",
       R"j({"name": "Past Lives (2023)", "description": "Old words.", "visibility": "private"})j"},
      {{"--description", "-"},
       "# Review\n\nTender.\n",
       R"({"name": "Past Lives", "description": "# Review\n\nTender.", "visibility": "friends"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    service.clearRequests();
    std::vector<std::string> args = {"topics", "edit", testing::kCategoryID, testing::kTopicID};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Topic saved.\n");
    auto sent = service.requests("PUT", kTopicPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(sent[0]), jsonText(c.body));
  }

  // Signed out and with names that would need a look-up: getting the usage error shows that the
  // flags are checked before either is tried.
  auto nothing = runWith({.args = {"topics", "edit", "films", "Past Lives"}, .signedIn = false});
  EXPECT_EQ(nothing.code, 2);
  EXPECT_EQ(nothing.err, "Error: give what to change: --name, --description or --visibility\n" + kUsageHint);
}

TEST_F(TopicsCommand, DeleteLeavesTheUndoHint) {
  // The id in the undo hint comes from the reply's header, while the sentence on stdout comes from
  // its body.
  service.on("DELETE", kTopicPath,
             FakeService::json(200, R"({"message": "Past Lives is in the trash."})",
                               {{"Plovrin-Trash-Item", "trash-7"}}));
  auto result = run({"topics", "delete", testing::kCategoryID, testing::kTopicID});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Past Lives is in the trash.\n");
  EXPECT_EQ(result.err, "It is in the trash. Undo: plovrin trash restore trash-7\n");
  // Both arguments are ids, so deleting must not read the topic first.
  EXPECT_EQ(service.count("GET", kTopicPath), 0u);
}

TEST_F(TopicsCommand, MoveSendsTheTargetCategory) {
  // This reply has no message, which is how the command learns that the topic did not move.
  service.on("PUT", kTopicPath + "/move",
             FakeService::json(200, R"({"data": {"id": "past-lives-a8b2c9", "name": "Past Lives"}})"));
  auto same = run({"topics", "move", testing::kCategoryID, testing::kTopicID, "shows-p0o9i8"});
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_EQ(same.out, "The topic is already in that category.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"category_id": "shows-p0o9i8"})"));

  // The same call with a message in the reply: the message is printed and the fallback is not.
  service.on(
      "PUT", kTopicPath + "/move",
      FakeService::json(200, R"({"message": "Moved to Shows.", "data": {"id": "past-lives-a8b2c9"}})"));
  auto moved = run({"topics", "move", testing::kCategoryID, testing::kTopicID, "shows-p0o9i8"});
  EXPECT_EQ(moved.out, "Moved to Shows.\n");
}

}  // namespace
}  // namespace plovrin
