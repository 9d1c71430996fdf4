// Stats, recaps and story images against a fake service.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Boxes of a score out of 10, as the tables print them.
const std::string kEightAndAHalf = "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 8.5/10";

// The headline figures and the category table of `stats`, compared as whole output so that spacing
// counts too.
struct Stats : CommandTest {};

TEST_F(Stats, HeadlineAndTopCategories) {
  // The figures arrive here under "data", while NothingYet sends them under "stats"; both must
  // decode. The null average of Books is there to leave its cell empty.
  service.on("GET", "/v1/stats", FakeService::json(200, R"({"data": {"period": {"key": "this_year"},
    "headline": {"ratings": 42, "finished": 7, "averageScore": 8.5, "activeDays": 30, "longestStreak": 1},
    "topCategories": [{"id": "films-k7qm2x", "name": "Films", "ratings": 30, "average": 8.5},
                      {"id": "books-b1b1b1", "name": "Books", "ratings": 12, "average": null}]}})"));
  auto result = run({"stats", "--period", "whatever"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The Books row ends in spaces: "12" is padded to the seven characters of RATINGS plus the gap
  // of two, and nothing follows. An editor that strips trailing blanks would break this string.
  EXPECT_EQ(result.out,
            "Ratings         42\n"
            "Finished        7\n"
            "Average score   " +
                kEightAndAHalf +
                "\n"
                "Active days     30\n"
                "Longest streak  1 day\n"
                "\n"
                "TOP CATEGORY  RATINGS  AVERAGE (OF 10)\n"
                "Films         30       " +
                kEightAndAHalf +
                "\n"
                "Books         12       \n");
  EXPECT_EQ(service.last().queryValue("period"), "whatever") << "the period goes as given";
}

TEST_F(Stats, NothingYet) {
  // Every figure but the streak is absent from the reply, so absent counts must print as 0 and an
  // absent average as "none yet". Without categories there is no table and no blank line before
  // one.
  service.on("GET", "/v1/stats", FakeService::json(200, R"({"stats": {"headline": {"longestStreak": 0}}})"));
  auto result = run({"stats"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Ratings         0\n"
            "Finished        0\n"
            "Average score   none yet\n"
            "Active days     0\n"
            "Longest streak  0 days\n");
  // Without --period no query is sent at all, not even an empty parameter.
  EXPECT_EQ(service.last().rawQuery, "");
}

// Recaps of the user's own and of another profile, with sharing and the check of the year.
struct Recaps : CommandTest {};

// The top-rated score is the string "8.5" while the best discovery's is the number 9, so the
// decoder has to take both forms. The object stands bare, with no "data" or "recap" member around
// it.
constexpr const char* kRecapReply =
    R"({"year": 2025, "isShared": true, "shareUrl": "https://plovrin.app/@mara/2025",
  "owner": {"name": "Mara Quinn", "username": "mara"},
  "headline": {"ratings": 3, "finished": 1, "averageScore": 8.5, "activeDays": 3, "longestStreak": 2},
  "topRated": [{"id": "arrival-a1a1a1", "name": "Arrival", "category": "Films", "categoryId": "films-k7qm2x",
                "score": "8.5"}],
  "bestDiscovery": {"id": "hades-h2h2h2", "name": "Hades", "category": "Games", "categoryId": "games-g1g1g1",
                    "score": 9},
  "chapters": [{"month": 1}]})";

TEST_F(Recaps, AYearInReview) {
  service.on("GET", "/v1/recap/2025", FakeService::json(200, kRecapReply));
  auto result = run({"recap", "2025"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The complete text is compared, which also shows that the best discovery (Hades) and the
  // chapters stay out of the printed form.
  EXPECT_EQ(result.out,
            "2025 in review \u00b7 Mara Quinn\n"
            "\n"
            "Ratings         3\n"
            "Finished        1\n"
            "Average score   " +
                kEightAndAHalf +
                "\n"
                "Active days     3\n"
                "Longest streak  2 days\n"
                "\n"
                "CATEGORY      ID              BEST OF THE YEAR  SCORE (OF 10)\n"
                "films-k7qm2x  arrival-a1a1a1  Arrival           " +
                kEightAndAHalf +
                "\n"
                "\n"
                "Published at https://plovrin.app/@mara/2025\n");

  // The two members left out of the text must still be in the JSON.
  auto json = run({"--json", "recap", "2025"});
  EXPECT_NE(json.out.find("\"bestDiscovery\""), std::string::npos);
  EXPECT_NE(json.out.find("\"chapters\""), std::string::npos);
}

TEST_F(Recaps, ThisYearByDefaultAndTheShapesOfOneWithLittleInIt) {
  // Shared but with no address, and an owner without a name: neither line is printed.
  service.on("GET", "/v1/recap/2026", FakeService::json(200, R"({"recap": {"year": 2026, "isShared": true,
    "headline": {}}, "owner": {"username": "mara"}})"));
  // No year is given, yet the only reply registered is for 2026. The test therefore depends on the
  // run taking 2026 as the current year, as does `unshare` without a year further down.
  auto result = run({"recap"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "2026 in review\n"
            "\n"
            "Ratings         0\n"
            "Finished        0\n"
            "Average score   none yet\n"
            "Active days     0\n"
            "Longest streak  0 days\n");
}

TEST_F(Recaps, ShareAndUnshare) {
  // Sharing and unsharing use the same method and path and differ in the "shared" member of the
  // body, so the body has to be checked as well as the reply.
  service.on("PUT", "/v1/recap/2025/share", FakeService::json(200, "{}"));
  auto shared = run({"recap", "share", "2025"});
  ASSERT_EQ(shared.code, 0) << shared.err;
  // An empty object carries no message, so the command prints its own "Saved.". The unshare reply
  // below has one, and it is printed instead.
  EXPECT_EQ(shared.out, "Saved.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"shared": true})"));
  service.on("PUT", "/v1/recap/2026/share",
             FakeService::json(200, R"({"message": "Your recap is private."})"));
  auto unshared = run({"recap", "unshare"});
  EXPECT_EQ(unshared.out, "Your recap is private.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"shared": false})"));
}

TEST_F(Recaps, SomeoneElsesPublishedRecap) {
  service.on("GET", "/v1/profiles/robin/recap/2025", FakeService::json(200, kRecapReply));
  // The "@" is dropped before the name goes into the path: "@robin" asks for /v1/profiles/robin.
  auto result = run({"profiles", "recap", "@robin", "2025"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Only the title line is compared. Its name comes from the owner in the reply, not from the
  // username that was typed.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "2025 in review \u00b7 Mara Quinn");

  service.on("GET", "/v1/profiles/robin/recap/2026",
             FakeService::json(404, R"({"message": "No recap published for 2026."})"));
  auto missing = run({"profiles", "recap", "robin"});
  // A 404 from the service becomes exit code 5, distinct from 2 for usage mistakes and 4 for a
  // missing sign-in.
  EXPECT_EQ(missing.code, 5);
}

TEST_F(Recaps, YearsAreCheckedBeforeTheSignInCheck) {
  // The years 1899 and 3000 lie just outside the accepted range. "-1" never reaches the year
  // check, because the flag parser takes it for a shorthand flag first, hence its different
  // message.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"recap", "1899"}, "a year looks like 2025, got \"1899\""},
      {{"recap", "3000"}, "a year looks like 2025, got \"3000\""},
      {{"recap", "last"}, "a year looks like 2025, got \"last\""},
      {{"recap", "share", "20x5"}, "a year looks like 2025, got \"20x5\""},
      {{"recap", "unshare", "-1"}, "unknown shorthand flag: '1' in -1"},
      {{"profiles", "recap", "robin", "99"}, "a year looks like 2025, got \"99\""},
      {{"profiles", "recap", "../me"}, "not a username: \"../me\""},
      {{"recap", "2025", "2026"}, "accepts at most 1 arg(s), received 2"},
  };
  for (const auto& c : cases) {
    // Running signed out is what proves the order: had the sign-in check come first, each case
    // would end with 4 instead of 2.
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint) << c.message;
  }
  // The two ends of the range, 1900 and 2999, pass the year check and so get as far as the sign-in
  // check.
  for (std::string year : {"1900", "2999"}) EXPECT_EQ(signedOut({"recap", year}).code, 4) << year;
  EXPECT_EQ(service.count(), 0u);
}

// Downloads of story images: which address each kind asks for, where the bytes go, and which
// replies are refused.
struct Stories : CommandTest {};

// Not a real picture: the bytes that matter are the ones a terminal or a text filter would spoil.
const std::string kPictureBytes = std::string("\x89PNG\r\n\x1a\n\0\x1b[2J", 13);

TEST_F(Stories, EachKindAsksForItsSubject) {
  // The collection case gives a name, not an id, so the command needs this list to turn
  // "Favourites" into favourites-f4v0r1.
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "favourites-f4v0r1", "name": "Favourites"}]})"));
  // The prefix answers for every kind of story, so a wrong path would still succeed here; the
  // comparison of the path in the loop is what catches it. The picture holds a NUL at its ninth
  // byte, which is why it was built with an explicit length of 13.
  service.onPrefix("GET", "/v1/stories/", FakeReply{200, kPictureBytes, "image/png"});
  // The bare --note switch becomes note=1, and it comes before the theme because the raw query is
  // compared as text. The last case also covers the `story` alias and the dropped "@".
  const struct {
    std::vector<std::string> args;
    std::string path;
    std::string query;
  } cases[] = {
      {{"stories", "rating", "r1", "--note", "--theme", "ink"}, "/v1/stories/ratings/r1", "note=1&theme=ink"},
      {{"stories", "recap", "2025"}, "/v1/stories/recap/2025", ""},
      {{"stories", "collection", "Favourites", "--theme", "cream"},
       "/v1/stories/collections/favourites-f4v0r1",
       "theme=cream"},
      {{"story", "compare", "@robin"}, "/v1/stories/compare/robin", ""},
  };
  for (const auto& c : cases) {
    auto result = run(c.args);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kPictureBytes) << "the picture goes to stdout exactly";
    EXPECT_EQ(result.err, "");
    // The collection case makes two requests, the list and then the picture; the last one is the
    // picture.
    EXPECT_EQ(service.last().path, c.path);
    EXPECT_EQ(service.last().rawQuery, c.query);
  }
}

TEST_F(Stories, ToAFileWholeOrToATerminalOnlyWhenAsked) {
  service.on("GET", "/v1/stories/ratings/r1", FakeReply{200, kPictureBytes, "image/png"});
  std::string path = folder.path("arrival.png");
  auto saved = run({"stories", "rating", "r1", "-o", path});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out, "");
  // The confirmation goes to stderr, so stdout stays empty when the picture goes to a file.
  EXPECT_EQ(saved.err, "Saved " + path + ".\n");
  // Binary mode keeps the \r\n and \x1a bytes from being translated or taken for an end of file on
  // platforms that treat text files differently.
  std::ifstream file(path, std::ios::binary);
  std::stringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(), kPictureBytes);

  auto terminal = run({"stories", "rating", "r1"}, RunOptions{.stdoutIsTerminal = true});
  EXPECT_EQ(terminal.code, 2);
  EXPECT_EQ(terminal.err, "Error: give --output for the image, or send stdout to a file\n" + kUsageHint);
  // Naming "-" as the output asks for stdout explicitly, which lifts the refusal for a terminal.
  auto asked = run({"stories", "rating", "r1", "-o", "-"}, RunOptions{.stdoutIsTerminal = true});
  EXPECT_EQ(asked.code, 0);
  EXPECT_EQ(asked.out, kPictureBytes);
  // Three runs but two requests: the one refused at the terminal stopped before asking the
  // service.
  EXPECT_EQ(service.count(), 2u);
}

TEST_F(Stories, AFailedDownloadLeavesNoFile) {
  service.on("GET", "/v1/stories/ratings/r1", FakeService::json(404, R"({"message": "No such rating."})"));
  std::string path = folder.path("arrival.png");
  auto result = run({"stories", "rating", "r1", "-o", path});
  EXPECT_EQ(result.code, 5);
  // The file must not exist at all, not even empty, since opening it for reading has to fail.
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(Stories, AReplyThatIsNoPictureIsRefusedAndNothingIsSaved) {
  // All three replies have status 200, so the status cannot tell them apart from a picture. The
  // second has the right type but no bytes, and the third stops after four bytes of the eight-byte
  // PNG signature.
  service.onSequence("GET", "/v1/stories/ratings/r1",
                     {FakeReply{200, "<html>Sign in to the hotel's network</html>", "text/html"},
                      FakeReply{200, "", "image/png"}, FakeReply{200, "\x89PNG", "image/png"}});
  const std::string path = folder.path("arrival.png");
  // The expected texts follow the order of the replies above, one run for each; changing one list
  // means changing the other. The first body is 43 bytes long.
  for (std::string said : {"text/html of 43 bytes", "image/png of 0 bytes", "image/png of 4 bytes"}) {
    auto result = run({"stories", "rating", "r1", "-o", path});
    // A bad reply is neither a usage mistake nor a missing item, so it ends with the general code
    // 1.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "Error: the service sent no PNG image for the story but " + said + "\n");
    EXPECT_FALSE(std::ifstream(path).good());
  }
}

TEST_F(Stories, ChecksThatNeedNoServiceComeFirst) {
  // "Ink" differs from an accepted theme only in case, so themes are matched exactly. "@" alone
  // leaves no name once its sign is removed.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"stories", "rating", "r1", "--theme", "Ink"}, "--theme is one of cream, ink, terra, got \"Ink\""},
      {{"stories", "rating", "a/b"}, "not a rating id: \"a/b\""},
      {{"stories", "compare", "@"}, "not a username: \"@\""},
      {{"stories", "recap"}, "accepts 1 arg(s), received 0"},
  };
  for (const auto& c : cases) {
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint) << c.message;
  }
  // These arguments are well formed, and finding the collection by name needs the service, so the
  // run stops at the sign-in check with 4.
  EXPECT_EQ(signedOut({"stories", "collection", "Favourites", "-o", "x.png"}).code, 4);
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
