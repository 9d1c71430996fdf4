// plovrin export --format csv and --format letterboxd: the rows, their quoting and line ends, and
// Letterboxd's half-star scale.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/export_testing.h"

namespace plovrin {
namespace {

using testing::ExportTest;

// The expected text covers each kind of row: a note with a comma, quotes and a line break, a
// rating with no note, a rating with no date, and a topic with no rating. The break inside the
// quoted note stays a bare \n while the rows end in \r\n, so line ends belong to the row and are
// not applied to field text.
TEST_F(ExportTest, CsvHasARowPerRatingQuotedAsRfc4180Says) {
  films();
  auto result = run({"export", "--format", "csv", "--category", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The formula-like name is written as the name it is; a topic never rated is one row.
  EXPECT_EQ(
      result.out,
      "category,topic,date,score,scale_min,scale_max,dimensions,note,status\r\n"
      "Films,Past Lives,2026-11-02,9,1,10,Story=9;Acting=8.5,\"Better, the \"\"second\"\" time\nreally\","
      "finished\r\n"
      "Films,Past Lives,2025-12-01,8.5,1,10,Story=8;Acting=9,,finished\r\n"
      "Films,Arrival,,7.5,1,10,,,\r\n"
      "Films,=T\u00e1r,,,1,10,,,planned\r\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ExportTest, CsvOnATerminalEndsRowsPlainlyAndShowsControlCharacters) {
  service.on("GET", "/v1/categories/games-g3g3g3", FakeService::json(200, R"({"data": {"id": "games-g3g3g3",
      "name": "Games\u001b]0;pwned\u0007", "topicsCount": 1, "scaleMin": 0, "scaleMax": 100}})"));
  service.on("GET", "/v1/categories/games-g3g3g3/topics",
             FakeService::json(200, R"({"data": [{"id": "hades-h2h2h2", "name": "Hades"}]})"));
  // The name here ends in a direction override that the listing's name lacks, so the expected rows
  // also show that the name comes from the topic's own record.
  service.on("GET", "/v1/categories/games-g3g3g3/topics/hades-h2h2h2",
             FakeService::json(200, R"({"data": {"id": "hades-h2h2h2", "name": "Hades\u202e",
               "categoryId": "games-g3g3g3", "scaleMin": 0, "scaleMax": 100,
               "ratings": [{"id": "r1", "score": 91}]}})"));
  const std::vector<std::string> args = {"export", "--format", "csv", "--category", "games-g3g3g3"};

  // Stderr is a terminal too, which would normally bring up the progress line; with the rows on
  // the same screen it must stay away.
  auto onTerminal = run(args, RunOptions{.stdoutIsTerminal = true, .stderrIsTerminal = true});
  ASSERT_EQ(onTerminal.code, 0) << onTerminal.err;
  // The escape character shows as ^[, the bell as ^G and the override as its code point, and the
  // rows end without a CR.
  EXPECT_EQ(onTerminal.out,
            "category,topic,date,score,scale_min,scale_max,dimensions,note,status\n"
            "Games^[]0;pwned^G,Hades<U+202E>,,91,0,100,,,\n");
  EXPECT_EQ(onTerminal.err, "") << "no progress line drawn over the rows";

  // Into a file or a pipe, the bytes are the service's.
  auto piped = run(args);
  EXPECT_EQ(piped.out,
            "category,topic,date,score,scale_min,scale_max,dimensions,note,status\r\n"
            "Games\x1b]0;pwned\x07,Hades\u202e,,91,0,100,,,\r\n");
}

// One row per rated topic although Past Lives has two ratings: its older 8.5 must not appear.
TEST_F(ExportTest, LetterboxdHasEachTopicsNewestRatingInHalfStars) {
  films();
  auto result = run({"export", "--format", "letterboxd", "--category", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Past Lives: 9 of 10 is 4.5 stars, its year from the work it is linked to; Arrival: 7.5 of 10
  // rounds up to 4 stars, undated; Tár was never rated and is left out.
  EXPECT_EQ(result.out,
            "Date,Name,Year,Letterboxd URI,Rating\r\n"
            "2026-11-02,Past Lives,2023,,4.5\r\n"
            ",Arrival,,,4\r\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ExportTest, LetterboxdPutsEveryScaleOnHalfStarsFromAHalfToFive) {
  struct Case {
    double score;
    int scaleMin, scaleMax;
    // The rating as printed, so a whole number of stars has no decimals: "5", not "5.0".
    std::string rating;
  };
  // Both ends and the ties: 95 of 100 is 9.5 halves and rounds up to 10, 2 of 100 rounds to 0 and
  // is lifted to one half, and 120 of 100 is held at 5. The 1 of 5 shows that the scale's lower
  // end plays no part.
  const std::vector<Case> cases = {
      {100, 0, 100, "5"}, {95, 0, 100, "5"},  {73, 0, 100, "3.5"}, {75, 0, 100, "4"}, {2, 0, 100, "0.5"},
      {0, 0, 100, "0.5"}, {4.5, 1, 5, "4.5"}, {1, 1, 5, "1"},      {9.5, 1, 10, "5"}, {120, 0, 100, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.score) + " of " + std::to_string(c.scaleMax));
    // Every case reuses the same paths, so the previous scale's replies are dropped first.
    service.clearRoutes();
    // Braces are doubled because fmt reads single ones as placeholders; only the two scale ends
    // are filled in.
    service.on("GET", "/v1/categories/scale-s1s1s1",
               FakeService::json(200, fmt::format(R"({{"data": {{"id": "scale-s1s1s1", "name": "Scale",
                 "topicsCount": 1, "scaleMin": {}, "scaleMax": {}}}}})",
                                                  c.scaleMin, c.scaleMax)));
    service.on("GET", "/v1/categories/scale-s1s1s1/topics",
               FakeService::json(200, R"({"data": [{"id": "one-o1o1o1", "name": "One"}]})"));
    // The writer takes the scale from this record, so the case's scale has to be here as well as
    // on the category.
    service.on("GET", "/v1/categories/scale-s1s1s1/topics/one-o1o1o1",
               FakeService::json(200, fmt::format(R"({{"data": {{"id": "one-o1o1o1", "name": "One",
                 "scaleMin": {}, "scaleMax": {},
                 "ratings": [{{"id": "r1", "score": {}, "experiencedAt": "2026-01-05"}}]}}}})",
                                                  c.scaleMin, c.scaleMax, c.score)));
    auto result = run({"export", "--format", "letterboxd", "--category", "scale-s1s1s1"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Date,Name,Year,Letterboxd URI,Rating\r\n2026-01-05,One,,," + c.rating + "\r\n");
  }
}

}  // namespace
}  // namespace plovrin
