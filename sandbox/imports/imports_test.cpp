// Imports over HTTP: the three services' real export formats read from sample files (quoted
// fields, commas and line breaks in them, byte-order marks, their own dates and scales), the
// preview, the run in the background and where its rows land, the report of rows not taken
// in, importing the same file twice, and the routes switched off.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "sandbox/imports/csv.h"
#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Drives imports through HTTP requests to a sandbox server, using sample files kept beside this
// source. A typical test signs in, uploads a file, starts the import, moves the sandbox's clock on
// and then reads the import or the library. No time passes in earnest: the rows a run has taken
// follow from the seconds given to advance. The helpers upload files, finish runs and list topics
// by name, and many expected numbers depend on the exact rows of the samples.
std::string sampleExport(const std::string& name) {
  // Binary mode brings line breaks and byte-order marks to the server just as the file has them.
  // The path starts from this source file, not from the working directory.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / name, std::ios::binary);
  // An ASSERT cannot be used in a function that returns a value, so a missing sample is noted here
  // and the test goes on with empty bytes.
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives the answer back without judging it, so that it serves uploads meant to be refused as well.
Answer uploadExport(TestSandbox& sandbox, const std::string& source, const std::string& fileName,
                    const std::string& bytes) {
  httplib::MultipartFormDataItems items{{"file", bytes, fileName, "text/csv"}};
  // With an empty source the field is left out altogether, which makes the server find the format
  // from the columns.
  if (!source.empty()) items.push_back({"source", source, "", ""});
  return sandbox.multipart("/v1/imports", items);
}

// The caller's topics of a category by name: the latest score (null when unrated) and status.
std::map<std::string, std::pair<JSON, JSON>> topicsOf(TestSandbox& sandbox, const std::string& category) {
  // Asks for 100 a page so that the samples' topics fit on one. The map is keyed by name, so two
  // topics of the same name would show as one.
  Answer list = sandbox.get("/v1/categories/" + category + "/topics?per_page=100");
  EXPECT_EQ(list.status, 200) << list.text;
  std::map<std::string, std::pair<JSON, JSON>> topics;
  for (const auto& topic : list.body["data"]) topics[topic["name"]] = {topic["rating"], topic["status"]};
  return topics;
}

// GoogleTest makes a new fixture for each test, so each starts with its own signed-in sandbox, and
// imports, categories and clock do not carry over.
class Imports : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }

  // Uploads a sample file and gives the new import's id.
  std::string uploaded(const std::string& source, const std::string& file) {
    Answer answer = uploadExport(sandbox, source, file, sampleExport(file));
    EXPECT_EQ(answer.status, 201) << answer.text;
    return answer.body["import"]["id"];
  }

  // The query is added to the path as it stands, so it has to bring its own question mark.
  JSON view(const std::string& id, const std::string& query = "") {
    Answer answer = sandbox.get("/v1/imports/" + id + query);
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body;
  }

  // Starts an import and lets the clock run until it is done.
  JSON runToTheEnd(const std::string& id, const JSON& body) {
    Answer started = sandbox.post("/v1/imports/" + id + "/start", body);
    EXPECT_EQ(started.status, 200) << started.text;
    // Far more than the samples need: nine rows at four a second are done after three seconds.
    sandbox.advance(60);
    JSON page = view(id);
    EXPECT_EQ(page["import"]["status"], "done");
    return page;
  }

  TestSandbox sandbox;
};

TEST_F(Imports, EachFormatIsReadWithItsOwnColumnsScalesAndDates) {
  struct Case {
    const char* source;
    const char* file;
    int total;
    // Some counts are of titles and some of rows. The diary has 7 rows, 2 with problems; the other
    // 5 cover 4 finished titles, 3 of them rated, but make 4 ratings because one film was watched
    // twice. In the IMDb file 6 titles are rated but only 4 finished, as its two series get a
    // rating without a status.
    JSON counts;
    JSON problemRows;  // the rows that cannot be taken in
  } cases[] = {
      {"imdb",
       "imdb_ratings.csv",
       9,
       {{"rated", 6},
        {"finished", 4},
        {"in_progress", 0},
        {"planned", 0},
        {"ratings", 6},
        {"reviews", 0},
        {"problems", 3}},
       {6, 7, 8}},
      {"letterboxd",
       "letterboxd_diary.csv",
       7,
       {{"rated", 3},
        {"finished", 4},
        {"in_progress", 0},
        {"planned", 0},
        {"ratings", 4},
        {"reviews", 0},
        {"problems", 2}},
       {6, 7}},
      {"goodreads",
       "goodreads_library_export.csv",
       5,
       {{"rated", 2},
        {"finished", 2},
        {"in_progress", 1},
        {"planned", 1},
        {"ratings", 2},
        {"reviews", 2},
        {"problems", 1}},
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Answer answer = uploadExport(sandbox, c.source, c.file, sampleExport(c.file));
    // Stops here on a refusal, since the checks below read parts of the body that only a taken
    // upload has.
    ASSERT_EQ(answer.status, 201) << answer.text;
    const JSON& record = answer.body["import"];
    EXPECT_EQ(record["source"], c.source);
    EXPECT_EQ(record["status"], "uploaded");
    EXPECT_EQ(record["fileName"], c.file);
    EXPECT_EQ(record["total"], c.total);
    EXPECT_EQ(record["counts"], c.counts);
    // An upload alone takes nothing in: rows are processed, and a report can exist, only after a
    // start.
    EXPECT_EQ(record["processed"], 0);
    EXPECT_FALSE(record["hasReport"]);
    // Collects the row numbers in the preview's order, so the comparison checks that order as
    // well.
    JSON rows = JSON::array();
    for (const auto& problem : answer.body["preview"]["problems"]) rows.push_back(problem["row"]);
    EXPECT_EQ(rows, c.problemRows);
  }
}

// The upload's own answer already holds the preview, so no import is started here. The reasons
// quote the value from the file, so that its owner can find it.
TEST_F(Imports, ThePreviewSaysWhyARowCannotBeTakenIn) {
  Answer imdb = uploadExport(sandbox, "imdb", "imdb_ratings.csv", sampleExport("imdb_ratings.csv"));
  JSON reasons = JSON::array();
  for (const auto& problem : imdb.body["preview"]["problems"]) reasons.push_back(problem["reason"]);
  // The last date has the right shape but is not in the calendar: February 2024 had 29 days.
  EXPECT_EQ(reasons, JSON({"a single TV Episode is not taken in: rate its series",
                           "the rating \"11\" is not a whole number from 1 to 10",
                           "the date \"2024-02-30\" is not a real day written YYYY-MM-DD"}));
  Answer letterboxd =
      uploadExport(sandbox, "letterboxd", "letterboxd_diary.csv", sampleExport("letterboxd_diary.csv"));
  // 4.3 lies within the range, so this checks the half steps and not the limits.
  EXPECT_EQ(letterboxd.body["preview"]["problems"][0]["reason"],
            "the rating \"4.3\" is not from 0.5 to 5 in halves");
  EXPECT_EQ(letterboxd.body["preview"]["problems"][1]["reason"], "the row has no name");
  Answer goodreads = uploadExport(sandbox, "goodreads", "goodreads_library_export.csv",
                                  sampleExport("goodreads_library_export.csv"));
  // The same kind of mistake in the other format: slashes are right here, but there is no month
  // 13.
  EXPECT_EQ(goodreads.body["preview"]["problems"][0]["reason"],
            "the date read \"2024/13/01\" is not a real day written YYYY/MM/DD");
}

TEST_F(Imports, TheSourceIsFoundFromTheColumnsAndAFileOfAnotherFormatIsRefused) {
  // Neither the source nor the file name hints at the format, so only the columns can give
  // goodreads.
  Answer detected = uploadExport(sandbox, "", "export.csv", sampleExport("goodreads_library_export.csv"));
  ASSERT_EQ(detected.status, 201) << detected.text;
  EXPECT_EQ(detected.body["import"]["source"], "goodreads");

  struct Case {
    const char* name;
    std::string source;
    std::string bytes;
    const char* field;
    const char* message;
  } cases[] = {
      {"another service's file", "imdb", sampleExport("letterboxd_diary.csv"), "source",
       "The file is a Letterboxd export, not an IMDb one."},
      {"an unknown source", "netflix", sampleExport("imdb_ratings.csv"), "source",
       "The source is imdb, letterboxd or goodreads."},
      {"no export at all", "", "name,score\nArrival,9\n", "file",
       "The file is not an export of IMDb, Letterboxd or Goodreads: its first line has none of their "
       "columns."},
      {"a ZIP archive", "letterboxd", std::string("PK\x03\x04rest", 8), "file",
       "The file is a ZIP archive: send one CSV file of it, such as diary.csv or ratings.csv of a Letterboxd "
       "export."},
      {"a quote that never ends", "letterboxd",
       "Date,Name,Year,Letterboxd URI,Rating\n2024-01-01,\"Arrival,2016,u,4\n2024-01-02,Dune,2021,u,4\n",
       "file", "The file is not well-formed CSV: the quoted field that starts on line 2 never ends."},
      {"only a header", "letterboxd", "Date,Name,Year,Letterboxd URI,Rating\r\n", "file",
       "The file has no rows to import."},
      {"an empty file", "", "", "file", "The file is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer refused = uploadExport(sandbox, c.source, "export.csv", c.bytes);
    EXPECT_EQ(refused.status, 422) << refused.text;
    EXPECT_EQ(refused.body["errors"][c.field][0], c.message);
  }
  // Only the upload that was detected at the top is listed: the seven refused ones left nothing
  // behind.
  EXPECT_EQ(sandbox.get("/v1/imports").body["data"].size(), 1u);
}

TEST_F(Imports, ARunTakesRowsAtAPaceThatListAndViewShow) {
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  // Names a place for films only. The message below shows that series, left out here, get a new
  // category by default.
  Answer started = sandbox.post("/v1/imports/" + id + "/start", {{"destinations", {{"movie", "new"}}}});
  ASSERT_EQ(started.status, 200) << started.text;
  EXPECT_EQ(started.body["import"]["status"], "queued");
  EXPECT_EQ(
      started.body["message"],
      "The import of 9 rows has started (movie into Films from IMDb, tv into TV shows from IMDb); it runs "
      "in the background.");

  // Nine rows at four a second.
  struct Step {
    // Seconds since the step before, not since the start. The clock stands at 0, 1, 2, 3 and 8
    // seconds, and the rows done are 0, 4, 8, then 9, where the file ends before the third
    // second's four rows are used up.
    int seconds;
    const char* status;
    int processed;
  } steps[] = {{0, "queued", 0}, {1, "running", 4}, {1, "running", 8}, {1, "done", 9}, {5, "done", 9}};
  for (const auto& step : steps) {
    sandbox.advance(step.seconds);
    // The list is read instead of the import itself, to show that it keeps up with the run too.
    // This is the only import, so it comes first.
    JSON listed = sandbox.get("/v1/imports").body["data"][0];
    EXPECT_EQ(listed["status"], step.status);
    EXPECT_EQ(listed["processed"], step.processed);
  }
  JSON done = view(id)["import"];
  // The 6 created and 3 failed make up the 9 processed rows; a failed row counts as processed.
  EXPECT_EQ(done["created"], 6);
  EXPECT_EQ(done["updated"], 0);
  EXPECT_EQ(done["skipped"], 0);
  EXPECT_EQ(done["failed"], 3);
  EXPECT_TRUE(done["hasReport"]);
  // The sandbox's clock began at midnight, so this is the third second. The five seconds after the
  // end did not move it.
  EXPECT_EQ(done["finishedAt"], "2026-01-01T00:00:03Z");
}

TEST_F(Imports, ARunMovesOnInTheBackgroundWithoutItsOwnerReadingIt) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  ASSERT_EQ(sandbox.post("/v1/imports/" + id + "/start", {{"destinations", {{"movie", films}}}}).status, 200);

  // Only the library is read: the first second's four rows, then the rest.
  using Seen = std::map<std::string, std::pair<JSON, JSON>>;
  sandbox.advance(1);
  // Four rows were due but only three are films; the other is a series and went to its own
  // category. The second Dune carries its year because the plain name was taken.
  EXPECT_EQ(
      topicsOf(sandbox, films),
      (Seen{{"Arrival", {9, "finished"}}, {"Dune", {8, "finished"}}, {"Dune (1984)", {5, "finished"}}}));
  sandbox.advance(2);
  EXPECT_EQ(topicsOf(sandbox, films).size(), 4u);
  // The import is looked at only now. Its finishing time is the moment the rows were done, not the
  // time of this first look.
  JSON listed = sandbox.get("/v1/imports").body["data"][0];
  EXPECT_EQ(listed["status"], "done");
  EXPECT_EQ(listed["finishedAt"], "2026-01-01T00:00:03Z");
}

TEST_F(Imports, RatingsArePutOnTheDestinationsScaleAndARemakeIsATopicOfItsOwn) {
  // Half the width of IMDb's scale, so that scores have to change on their way in.
  std::string films =
      createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}, {"rating_scale", 5}})["id"];
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  JSON page = runToTheEnd(id, {{"destinations", {{"movie", films}, {"tv", "new"}}}});
  using Seen = std::map<std::string, std::pair<JSON, JSON>>;
  // Scores are halved from ten to five: Arrival's 9 becomes 4.5 and the older Dune's 5 becomes
  // 2.5, so halves are kept and not rounded.
  EXPECT_EQ(topicsOf(sandbox, films), (Seen{{"Arrival", {4.5, "finished"}},
                                            {"Dune", {4, "finished"}},
                                            {"Dune (1984)", {2.5, "finished"}},
                                            {"Toy Story, \"the first\"", {3, "finished"}}}));
  // The category was made by the start, so its id is taken from the page. Films come first among
  // the kinds and series second.
  std::string tv = page["preview"]["kinds"][1]["destination"]["id"];
  EXPECT_EQ(page["preview"]["kinds"][1]["destination"]["name"], "TV shows from IMDb");
  // The new category keeps the scores as IMDb gave them. A rating does not say that a series was
  // watched to its end, so the status stays null.
  EXPECT_EQ(topicsOf(sandbox, tv),
            (Seen{{"Breaking Bad", {10, nullptr}}, {"Planet Earth II", {7, nullptr}}}));

  std::string ratedFilms = createCategory(sandbox, {{"name", "Rated films"}, {"kind", "movie"}})["id"];
  // This scale starts at 0, and the category is made without a kind, yet it can take books.
  std::string games =
      createCategory(sandbox, {{"name", "Scores"}, {"rating_scale_min", 0}, {"rating_scale", 100}})["id"];
  runToTheEnd(uploaded("letterboxd", "letterboxd_diary.csv"), {{"destinations", {{"movie", ratedFilms}}}});
  // Stars from 0.5 to 5 are doubled: 5 gives 10, 3.5 gives 7 and 0.5 gives 1. A diary entry
  // without a rating still makes its film finished, with no score.
  EXPECT_EQ(topicsOf(sandbox, ratedFilms), (Seen{{"Past Lives", {10, "finished"}},
                                                 {"Aftersun", {7, "finished"}},
                                                 {"Crouching Tiger, Hidden Dragon", {1, "finished"}},
                                                 {"Perfect Days", {nullptr, "finished"}}}));
  runToTheEnd(uploaded("goodreads", "goodreads_library_export.csv"), {{"destinations", {{"book", games}}}});
  // Five stars become 100 and four become 80. Books being read or planned come in with their
  // status and no score.
  EXPECT_EQ(topicsOf(sandbox, games), (Seen{{"The Left Hand of Darkness", {100, "finished"}},
                                            {"Piranesi", {80, "finished"}},
                                            {"Middlemarch", {nullptr, "in_progress"}},
                                            {"The Way of Kings", {nullptr, "planned"}}}));
}

// An IMDb ratings export of films, each given as its title, year, rating and day.
std::string imdbFilms(const std::vector<std::tuple<std::string, int, int, std::string>>& films) {
  // The titles are put in without quoting, so a film given here must not have a comma or a quote
  // in its title. The comma that ends each row leaves the directors empty, which makes up the
  // header's 14 columns.
  std::string csv =
      "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,Runtime (mins),Year,"
      "Genres,Num Votes,Release Date,Directors\n";
  int n = 0;
  for (const auto& [title, year, rating, day] : films) {
    // Numbers start again with each file: Stalker is tt0000001 in the first run below and
    // tt0000004 in the second, so a match there cannot come from this id.
    std::string id = fmt::format("tt{:07}", ++n);
    csv +=
        fmt::format("{},{},{},{},{},https://www.imdb.com/title/{}/,Movie,7.0,100,{},Drama,1000,{}-01-01,\n",
                    id, rating, day, title, title, id, year, year);
  }
  return csv;
}

TEST_F(Imports, ARowFindsItsTopicByFoldedNameByTitleAndYearAndByTheYearItCameWith) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  addTopic(sandbox, films, {{"name", "ÉTÉ"}});
  addTopic(sandbox, films, {{"name", "Solaris (2002)"}});
  std::string heat = addTopic(sandbox, films, {{"name", "Heat"}})["id"];
  // Leaves a topic of the right name in the trash, which the second run must pass over.
  ASSERT_EQ(sandbox.del(topicPath(films, heat)).status, 200);
  // Uploads and finishes one file into the same category, and gives the import's record with its
  // counts.
  auto run = [&](const std::string& csv) {
    Answer upload = uploadExport(sandbox, "imdb", "ratings.csv", csv);
    EXPECT_EQ(upload.status, 201) << upload.text;
    return runToTheEnd(upload.body["import"]["id"], {{"destinations", {{"movie", films}}}})["import"];
  };
  // This topic and Paterson exist before the first run but do not match yet: one has another name,
  // the other sits in another category.
  std::string renamed = addTopic(sandbox, films, {{"name", "Working title"}})["id"];
  std::string cinema = createCategory(sandbox, {{"name", "Cinema"}, {"kind", "movie"}})["id"];
  std::string paterson = addTopic(sandbox, cinema, {{"name", "Paterson"}})["id"];
  // Gives Stalker the year 1979 to be remembered by, though the topic's name does not show it.
  JSON first = run(imdbFilms({{"Stalker", 1979, 9, "2025-01-01"}}));
  EXPECT_EQ(first["created"], 1);
  // Names and categories that change after a run are found by the next one.
  ASSERT_EQ(sandbox.put(topicPath(films, renamed), {{"name", "Tenet"}}).status, 200);
  ASSERT_EQ(sandbox.put(topicPath(cinema, paterson, "/move"), {{"category_id", films}}).status, 200);

  JSON second = run(imdbFilms({{"été", 2020, 7, "2025-01-02"},       // the same name, folded
                               {"Solaris", 2002, 6, "2025-01-03"},   // "Title (Year)"
                               {"Heat", 1995, 8, "2025-01-04"},      // the one in the trash is no match
                               {"Stalker", 1979, 10, "2025-01-05"},  // the year it was imported with
                               {"Stalker", 2030, 5, "2025-01-06"},   // another year: a topic of its own
                               {"Tenet", 2020, 6, "2025-01-07"},
                               {"Paterson", 2016, 9, "2025-01-08"}}));
  // Heat and the Stalker of 2030 are created. The five updated are ÉTÉ, Solaris (2002), the
  // Stalker of 1979, Tenet and Paterson.
  EXPECT_EQ(second["created"], 2);
  EXPECT_EQ(second["updated"], 5);
  using Seen = std::map<std::string, std::pair<JSON, JSON>>;
  // The first Stalker shows 10, the rating of the later day, and not the 9 it got in the first
  // run.
  EXPECT_EQ(topicsOf(sandbox, films), (Seen{{"ÉTÉ", {7, "finished"}},
                                            {"Solaris (2002)", {6, "finished"}},
                                            {"Heat", {8, "finished"}},
                                            {"Stalker", {10, "finished"}},
                                            {"Stalker (2030)", {5, "finished"}},
                                            {"Tenet", {6, "finished"}},
                                            {"Paterson", {9, "finished"}}}));
}

TEST_F(Imports, EveryWatchOfTheDiaryIsARatingOfItsDayAndReviewsComeAsNotesWhenAsked) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  runToTheEnd(uploaded("letterboxd", "letterboxd_diary.csv"), {{"destinations", {{"movie", films}}}});
  std::string pastLives =
      idNamed(sandbox.get("/v1/categories/" + films + "/topics").body["data"], "Past Lives");
  JSON ratings = sandbox.get(topicPath(films, pastLives)).body["data"]["ratings"];
  // One topic holds both watches, the later day first, each with the score of its own day.
  ASSERT_EQ(ratings.size(), 2u);
  EXPECT_EQ(ratings[0]["experiencedAt"], "2024-03-09");
  EXPECT_EQ(ratings[0]["score"], 10);
  EXPECT_EQ(ratings[1]["experiencedAt"], "2024-01-05");
  EXPECT_EQ(ratings[1]["score"], 9);

  // Both book categories have the same kind and scale and get the same file, so only the reviews
  // flag can make their notes differ.
  std::string books =
      createCategory(sandbox, {{"name", "Books"}, {"kind", "book"}, {"rating_scale", 5}})["id"];
  std::string quiet =
      createCategory(sandbox, {{"name", "Quiet"}, {"kind", "book"}, {"rating_scale", 5}})["id"];
  runToTheEnd(uploaded("goodreads", "goodreads_library_export.csv"),
              {{"reviews", true}, {"destinations", {{"book", books}}}});
  runToTheEnd(uploaded("goodreads", "goodreads_library_export.csv"), {{"destinations", {{"book", quiet}}}});
  // Looks at the topic's first rating, where the review is expected as its notes.
  auto notesOf = [&](const std::string& category) {
    std::string piranesi =
        idNamed(sandbox.get("/v1/categories/" + category + "/topics").body["data"], "Piranesi");
    return sandbox.get(topicPath(category, piranesi)).body["data"]["ratings"][0]["notes"];
  };
  // The quotes and the line break inside the quoted field come through unchanged.
  EXPECT_EQ(notesOf(books), "\"The Beauty of the House is immeasurable\"\r\nand so is this.");
  // Reviews are left out unless asked for, although the preview of the same file counts them.
  EXPECT_EQ(notesOf(quiet), nullptr);
  std::string leftHand =
      idNamed(sandbox.get("/v1/categories/" + books + "/topics").body["data"], "The Left Hand of Darkness");
  EXPECT_EQ(sandbox.get(topicPath(books, leftHand)).body["data"]["ratings"][0]["notes"],
            "A winter book.\n\nGenly and Estraven, crossing the ice, is the best chapter.");
}

TEST_F(Imports, TheSameFileTwiceAddsNothingTheSecondTime) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  runToTheEnd(uploaded("letterboxd", "letterboxd_diary.csv"), {{"destinations", {{"movie", films}}}});
  std::string again = uploaded("letterboxd", "letterboxd_diary.csv");
  // Looks at the second upload against the filled category before it is started, so the preview
  // has to see what the first run made.
  JSON preview = view(again, "?destinations[movie]=" + films)["preview"]["kinds"][0];
  EXPECT_EQ(preview["create"], 0);
  // The preview counts titles: the file's 4 films are all there. The run below counts rows, so it
  // skips 5, as one film has two.
  EXPECT_EQ(preview["update"], 4);
  JSON second = runToTheEnd(again, {{"destinations", {{"movie", films}}}})["import"];
  EXPECT_EQ(second["created"], 0);
  // Nothing in the rows is new, so finding a topic does not count as an update here. The 5 skipped
  // and 2 failed make up the 7 rows.
  EXPECT_EQ(second["updated"], 0);
  EXPECT_EQ(second["skipped"], 5);
  EXPECT_EQ(second["failed"], 2);
  std::string pastLives =
      idNamed(sandbox.get("/v1/categories/" + films + "/topics").body["data"], "Past Lives");
  EXPECT_EQ(sandbox.get(topicPath(films, pastLives)).body["data"]["ratings"].size(), 2u);
}

TEST_F(Imports, TheReportHoldsTheRowsNotTakenInAsTheFileHadThemWithTheReason) {
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  // Refused although the preview already knows of three bad rows: a row fails only when the run
  // reaches it.
  EXPECT_EQ(sandbox.get("/v1/imports/" + id + "/report").status, 422);
  // An empty body is enough to start: each kind then goes to its default place.
  runToTheEnd(id, JSON::object());
  Answer report = sandbox.get("/v1/imports/" + id + "/report");
  ASSERT_EQ(report.status, 200) << report.text;
  EXPECT_NE(report.header("Content-Type").find("text/csv"), std::string::npos);
  CsvTable table = readCsv(report.text);
  // The header and the three failed rows.
  ASSERT_EQ(table.records.size(), 4u);
  EXPECT_EQ(table.records[0].front(), "Const");
  EXPECT_EQ(table.records[0].back(), "Reason");
  EXPECT_EQ(table.records[1][3], "Ozymandias");
  // The field has a comma of its own, so this would break if the report did not quote it again.
  EXPECT_EQ(table.records[2][10], "Comedy, Drama");
  // The last column but one is the row's number in the upload, which need not be its place in the
  // report: the second record is row 7.
  EXPECT_EQ(table.records[2][table.records[2].size() - 2], "7");
  EXPECT_EQ(table.records[3].back(), "the date \"2024-02-30\" is not a real day written YYYY-MM-DD");
  // Put right, the report is an export again.
  Answer again = uploadExport(sandbox, "imdb", "report.csv", report.text);
  ASSERT_EQ(again.status, 201) << again.text;
  EXPECT_EQ(again.body["import"]["total"], 3);
}

TEST_F(Imports, DestinationsAreJudgedBeforeAnythingIsMade) {
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  Answer refused =
      sandbox.post("/v1/imports/" + id + "/start",
                   {{"destinations", {{"movie", "nothing-here"}, {"book", "new"}, {"films", "new"}}}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body["errors"]["destinations.movie"][0],
            "There is no category nothing-here that you can see.");
  EXPECT_EQ(refused.body["errors"]["destinations.book"][0],
            "The file has no titles of kind book; it has movie, tv.");
  EXPECT_TRUE(refused.body["errors"].contains("destinations.films"));
  // New categories were asked for, but a single bad destination keeps all of them from being made.
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), 0u);
  // The refused start left the import as it was, which is why the start further down can still
  // succeed.
  EXPECT_EQ(view(id)["import"]["status"], "uploaded");

  EXPECT_EQ(sandbox.get("/v1/imports/" + id + "?destinations[movie]=nothing-here").status, 422);
  ASSERT_EQ(sandbox.post("/v1/imports/" + id + "/start", JSON::object()).status, 200);
  // The first start succeeded, so the same request is now in conflict with the import's state.
  EXPECT_EQ(sandbox.post("/v1/imports/" + id + "/start", JSON::object()).status, 409);
}

TEST_F(Imports, ADestinationDeletedDuringTheRunFailsItsRowsAndLosesNothingElse) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  std::string id = uploaded("imdb", "imdb_ratings.csv");
  ASSERT_EQ(sandbox.post("/v1/imports/" + id + "/start", {{"destinations", {{"movie", films}}}}).status, 200);
  sandbox.advance(1);
  // The first second's four rows: three films and a series.
  EXPECT_EQ(view(id)["import"]["created"], 4);
  ASSERT_EQ(sandbox.del("/v1/categories/" + films).status, 200);
  // Five rows are left: three with problems, a series and a film whose category is now gone.
  sandbox.advance(10);
  JSON page = view(id);
  EXPECT_EQ(page["import"]["status"], "done");
  EXPECT_EQ(page["import"]["created"], 5);  // the two series still went to a new category
  // The three problem rows and the one film that had nowhere to go.
  EXPECT_EQ(page["import"]["failed"], 4);
  EXPECT_TRUE(page["preview"]["kinds"][0]["destination"]["gone"]);
  CsvTable report = readCsv(sandbox.get("/v1/imports/" + id + "/report").text);
  // The report is ordered by row, so the film, coming after the three problem rows, is the fourth
  // below the header.
  EXPECT_EQ(report.records[4].back(), "the category " + films + " is gone");
}

TEST(ImportOwnership, AnImportIsItsOwnersAndDeletingItKeepsWhatItBroughtIn) {
  TestSandbox s({}, true);
  s.signIn();
  Answer upload = uploadExport(s, "letterboxd", "letterboxd_diary.csv", sampleExport("letterboxd_diary.csv"));
  std::string id = upload.body["import"]["id"];
  Answer started = s.post("/v1/imports/" + id + "/start", JSON::object());
  // The category was made by the start, so its id is kept now for use after the import is deleted.
  std::string films = started.body["preview"]["kinds"][0]["destination"]["id"];
  s.advance(60);

  // Signing in as someone else replaces the sandbox's token, so the owner's is kept to switch
  // back.
  std::string mine = s.token;
  s.signIn("robin");
  // Another user gets the same 404 as for an import that does not exist, so the answer does not
  // tell that it is there.
  EXPECT_EQ(s.get("/v1/imports/" + id).status, 404);
  EXPECT_EQ(s.del("/v1/imports/" + id).status, 404);
  EXPECT_EQ(s.get("/v1/imports").body["data"].size(), 0u);
  s.token = mine;

  Answer deleted = s.del("/v1/imports/" + id);
  EXPECT_EQ(deleted.body["message"], "The import is off the list; what it brought in stays.");
  EXPECT_EQ(s.get("/v1/imports/" + id).status, 404);
  // The films outlive the import: 4 titles from the 5 rows that could be taken in.
  EXPECT_EQ(topicsOf(s, films).size(), 4u);
}

TEST(ImportTransactions, ARunTakesAFewRowsATransactionAndOtherRequestsAreAnsweredBetween) {
  // After each transaction of the run, another client reads how far it is; it is answered only
  // if the run has let go of the lock.
  std::vector<int64_t> seen;
  // The callback is handed over while the sandbox is still being built, so it cannot use the
  // sandbox directly. The pointer is set right after, before any import exists that could call it.
  std::atomic<TestSandbox*> watched{nullptr};
  TestSandbox sandbox([&](Settings& settings) {
    settings.afterImportRows = [&] {
      Answer listed = watched.load()->get("/v1/imports");
      seen.push_back(listed.body["data"][0]["processed"]);
    };
  });
  watched = &sandbox;
  sandbox.signIn();
  Answer upload = uploadExport(sandbox, "imdb", "imdb_ratings.csv", sampleExport("imdb_ratings.csv"));
  std::string id = upload.body["import"]["id"];
  ASSERT_EQ(sandbox.post("/v1/imports/" + id + "/start", JSON::object()).status, 200);

  // Three seconds at four rows a second allow 12, more than the file has.
  sandbox.advance(3);  // all nine rows are due at once
  // Two transactions: five rows, then the remaining four. A run that took everything in one would
  // give only 9.
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 9}));
  EXPECT_EQ(sandbox.get("/v1/imports/" + id).body["import"]["status"], "done");
}

TEST(ImportsSwitchedOff, ImportAndSteamRoutesAreNotThere) {
  TestSandbox sandbox([](Settings& settings) { settings.importsOff = true; });
  sandbox.signIn();
  // The id abc belongs to no import and would give 404 in any case; the list is the clearer proof,
  // as it answers 200 when imports are on.
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/v1/imports"},
                                                        {"GET", "/v1/imports/abc"},
                                                        {"POST", "/v1/imports/abc/start"},
                                                        {"GET", "/v1/steam"},
                                                        {"GET", "/v1/steam/library"},
                                                        {"POST", "/v1/steam/sync"}}) {
    // A GET is sent without a body, the others with an empty object.
    JSON body = JSON::object();
    EXPECT_EQ(sandbox.send(method, path, method == "GET" ? nullptr : &body, sandbox.token).status, 404)
        << path;
  }
  EXPECT_EQ(uploadExport(sandbox, "imdb", "imdb_ratings.csv", sampleExport("imdb_ratings.csv")).status, 404);
  // A route that has nothing to do with imports still answers, so the 404s come from the switch
  // and not from a sandbox that serves nothing.
  EXPECT_EQ(sandbox.get("/v1/starter").status, 200);
}

}  // namespace
}  // namespace plovrin::sandbox
