// The imports group against a fake service: the import's row and counts, what upload, view and
// start send (destinations resolved by name, "new" kept), the report's bytes, the switched-off
// message of a service without imports, and the mistakes caught before anything is sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/system_words.h"

namespace plovrin {
namespace {

// The id in this path is also the id in kUploadedImport and in the command lines below. The routes
// for starting and for the report are made by appending to it.
const std::string kImportPath = "/v1/imports/k2m9x4";

// An uploaded Letterboxd export: twelve rated rows, three in progress, none planned, and rows
// the service could not read, so it has a report.
constexpr const char* kUploadedImport = R"({"id": "k2m9x4", "source": "letterboxd", "status": "uploaded",
  "fileName": "letterboxd-mara.zip", "total": 16, "counts": {"rated": 12, "planned": 0, "in_progress": 3,
  "problems": 1, "unknown_kind": 7}, "processed": 0, "created": 0, "updated": 0, "skipped": 0, "failed": 0,
  "hasReport": true, "createdAt": "2026-12-01T10:00:00Z", "finishedAt": null})";

// The row that kUploadedImport gives. Its spacing depends on the widest cell of each column, here
// the 19 letters of the file name, so changing that name means changing this row and the header
// below.
const std::string kUploadedRow =
    "k2m9x4  letterboxd  uploaded  letterboxd-mara.zip  16    0        0        0        0\n";
const std::string kImportTableHeader =
    "ID      SOURCE      STATUS    FILE                 ROWS  CREATED  UPDATED  SKIPPED  FAILED\n";

// Wraps an import in the page that upload, view and start receive. Both parameters are pasted in
// as they are: the import must be a complete JSON object, and the message must not hold a quote or
// a backslash. The preview is the same for all callers, and the upload test checks that it passes
// through.
std::string importPageReply(const std::string& import, const std::string& message = "") {
  return R"({"import": )" + import +
         R"(, "preview": {"movie": {"new": 10, "existing": [1, 2]}}, "message": ")" + message + R"("})";
}

// Adds one helper to the signed-in and signed-out runs of CommandTest. A test calls ownFilms only
// if it names a category; the others have no such route.
class ImportsCommand : public CommandTest {
 protected:
  // Films is the user's own category; "Films" is looked up by name, films-k7qm2x costs nothing.
  void ownFilms() {
    // A single category in the reply, so a search by name has one possible match and resolves to
    // films-k7qm2x.
    service.on("GET", "/v1/categories",
               FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  }
};

TEST_F(ImportsCommand, ListShowsARowPerImport) {
  // The second import covers the odd shapes: a file name of blanks, which is shown as "-", and
  // counts sent as an empty array instead of an object, which must be read as an empty tally and
  // not as an error.
  service.on("GET", "/v1/imports",
             FakeService::json(200, R"({"data": [)" + std::string(kUploadedImport) + R"(,
      {"id": "g7h8j9", "source": "goodreads", "status": "done", "fileName": "  ", "total": 120, "counts": [],
       "processed": 120, "created": 100, "updated": 12, "skipped": 5, "failed": 3, "hasReport": false}]})"));

  auto plain = run({"imports", "list"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "ID      SOURCE      STATUS    FILE                 ROWS  CREATED  UPDATED  SKIPPED  FAILED\n"
            "k2m9x4  letterboxd  uploaded  letterboxd-mara.zip  16    0        0        0        0\n"
            "g7h8j9  goodreads   done      -                    120   100      12       5        3\n");
  EXPECT_EQ(plain.err, "");

  // Quiet output is one id per line in the order of the service's list, with no sorting by the
  // command.
  EXPECT_EQ(run({"imports", "list", "-q"}).out, "k2m9x4\ng7h8j9\n");
  auto json = nlohmann::json::parse(run({"--json", "imports", "list"}).out);
  // ASSERT and not EXPECT, because the lines below index into both elements.
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["counts"]["in_progress"], 3);
  EXPECT_FALSE(json[1].contains("counts")) << "an empty tally is left out";
}

TEST_F(ImportsCommand, AnEmptyListSaysSo) {
  service.on("GET", "/v1/imports", FakeService::json(200, R"({"data": []})"));
  auto plain = run({"imports", "list"});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out, "");
  // The sentence is on stderr, so a script reading stdout sees nothing, while the JSON form still
  // prints a valid empty list.
  EXPECT_EQ(plain.err, "Nothing here.\n");
  EXPECT_EQ(run({"--json", "imports", "list"}).out, "[]\n");
}

TEST_F(ImportsCommand, UploadSendsTheFileAndShowsWhatItWouldDo) {
  // All three uploads below are answered by this one reply. It says letterboxd even when the
  // command says imdb or goodreads, which is fine because those runs check only the form of the
  // output.
  service.on("POST", "/v1/imports", FakeService::json(201, importPageReply(kUploadedImport)));
  // A ZIP file's bytes, a NUL among them, go as they are.
  const std::string zipBytes("PK\x03\x04\0\x1b[2J", 9);
  // The file lies in a subfolder so that the test can tell whether only its last name is sent.
  const std::string path = folder.write("exports/letterboxd-mara.zip", zipBytes);

  auto plain = run({"imports", "upload", "letterboxd", path});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // The counts line leaves out planned, which is 0, and unknown_kind, which is 7 but not a kind
  // the command tells. The sentence "Uploaded." is the fallback, since the reply's message is
  // empty.
  EXPECT_EQ(plain.out, "Uploaded.\n" + kImportTableHeader + kUploadedRow +
                           "\nIn the file: 12 rated, 3 in progress, 1 problems.\n");
  // The order shows who prints what: the report hint comes from the import's own printing, the
  // start hint follows from the upload.
  EXPECT_EQ(plain.err,
            "Some rows were not taken in: plovrin imports report k2m9x4\n"
            "Start it: plovrin imports start k2m9x4\n");
  const auto sent = service.last();
  // The pointer is checked with ASSERT because the next line dereferences it; a missing part
  // should fail the test, not crash it.
  ASSERT_NE(sent.part("source"), nullptr);
  EXPECT_EQ(sent.part("source")->content, "letterboxd");
  const RecordedPart* file = sent.part("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "letterboxd-mara.zip");
  // All nine bytes must arrive. Handling the content as a C string would stop at the NUL and send
  // only the first four.
  EXPECT_EQ(file->content, zipBytes);

  auto quiet = run({"imports", "upload", "imdb", path, "-q"});
  EXPECT_EQ(quiet.out, "k2m9x4\n");
  EXPECT_EQ(quiet.err, "") << "no row, no hints";

  auto json = run({"--json", "imports", "upload", "goodreads", path});
  // The ordered kind of JSON is needed for the dump below: it keeps "new" before "existing" as
  // sent, where the plain kind would sort the members by name.
  auto printed = nlohmann::ordered_json::parse(json.out);
  EXPECT_EQ(printed["message"], "Uploaded.");
  // The outer "import" is the report's member for the whole page, the inner one the import inside
  // that page.
  EXPECT_EQ(printed["import"]["import"]["id"], "k2m9x4");
  EXPECT_EQ(printed["import"]["preview"].dump(), R"({"movie":{"new":10,"existing":[1,2]}})")
      << "the preview passes through as sent";
  EXPECT_EQ(json.err, "");
}

TEST_F(ImportsCommand, CountsOfOnlyZerosPrintNoCountsLine) {
  // Both counts are present but zero, and there is no report. So neither the counts line nor a
  // hint may appear, and the table is the whole output.
  service.on("GET", kImportPath, FakeService::json(200, importPageReply(R"({"id": "k2m9x4",
      "source": "imdb", "status": "uploaded", "total": 0, "counts": {"rated": 0, "problems": 0},
      "hasReport": false})")));
  auto result = run({"imports", "view", "k2m9x4"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "ID      SOURCE  STATUS    FILE  ROWS  CREATED  UPDATED  SKIPPED  FAILED\n"
            "k2m9x4  imdb    uploaded  -     0     0        0        0        0\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ImportsCommand, ViewAsksWithTheDestinationsResolved) {
  ownFilms();
  service.on("GET", kImportPath, FakeService::json(200, importPageReply(kUploadedImport)));

  // The run without the flag comes first, to show that view alone adds nothing to the query.
  auto bare = run({"imports", "view", "k2m9x4"});
  EXPECT_EQ(bare.code, 0) << bare.err;
  EXPECT_EQ(service.last().rawQuery, "") << "no destination keys without --destination";

  // One destination of each form: a name to look up, the word "new", and an id that can be used as
  // it stands.
  auto chosen = run({"imports", "view", "k2m9x4", "--destination", "movie=Films", "--destination", "tv=new",
                     "--destination", "book=films-k7qm2x"});
  EXPECT_EQ(chosen.code, 0) << chosen.err;
  EXPECT_EQ(chosen.out,
            kImportTableHeader + kUploadedRow + "\nIn the file: 12 rated, 3 in progress, 1 problems.\n");
  const auto asked = service.last();
  EXPECT_EQ(asked.queryValue("destinations[movie]"), "films-k7qm2x");
  EXPECT_EQ(asked.queryValue("destinations[tv]"), "new");
  EXPECT_EQ(asked.queryValue("destinations[book]"), "films-k7qm2x");
  const auto lookups = service.requests("GET", "/v1/categories");
  // Three destinations but one lookup. ASSERT guards the access to the first element on the next
  // line.
  ASSERT_EQ(lookups.size(), 1u) << "only the name is looked up; new and an id with a slug are not";
  EXPECT_EQ(lookups[0].queryValue("search"), "Films");
}

TEST_F(ImportsCommand, StartSendsTheChoicesAndPointsToView) {
  ownFilms();
  // The reply has a message of its own, so "Import queued." is expected instead of the command's
  // fallback "Started.".
  service.on("POST", kImportPath + "/start",
             FakeService::json(202, importPageReply(R"({"id": "k2m9x4", "source": "letterboxd",
               "status": "queued", "total": 16, "hasReport": false})",
                                                    "Import queued.")));

  // The name is written "films" although the category is called "Films": the body below must still
  // hold its id, so the match does not depend on upper and lower case.
  auto plain = run(
      {"imports", "start", "k2m9x4", "--destination", "movie=films", "--destination", "tv=new", "--reviews"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Import queued.\n");
  EXPECT_EQ(plain.err, "Follow it: plovrin imports view k2m9x4\n");
  // Both switches are in the body even when off; email is sent as false and not left out.
  EXPECT_EQ(
      bodyOf(service.last()),
      jsonText(
          R"({"reviews": true, "email": false, "destinations": {"movie": "films-k7qm2x", "tv": "new"}})"));

  auto json = run({"--json", "imports", "start", "k2m9x4", "--email"});
  auto printed = nlohmann::ordered_json::parse(json.out);
  EXPECT_EQ(printed["message"], "Import queued.");
  EXPECT_EQ(printed["import"]["status"], "queued") << "the import itself, not the whole page";
  EXPECT_EQ(json.err, "");
  // Without --destination the body has no destinations member at all, and no empty object either.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"reviews": false, "email": true})"));
}

TEST_F(ImportsCommand, ReportBytesGoToStdoutOrAFile) {
  // The text holds what careless printing would change: line ends of CR and LF, and an escape
  // character inside a quoted title.
  const std::string csv = "row,title,reason\r\n3,\"Dune\x1b[2J\",no such title\r\n";
  service.on("GET", kImportPath + "/report", FakeService::text(200, csv, "text/csv"));

  auto toStdout = run({"imports", "report", "k2m9x4"});
  EXPECT_EQ(toStdout.code, 0) << toStdout.err;
  // Here the escape character must survive, while the table of `imports list` shows one as visible
  // text. A report is data to be saved, so it is not altered even on stdout.
  EXPECT_EQ(toStdout.out, csv) << "the file's bytes, exactly";
  EXPECT_EQ(toStdout.err, "");

  const std::string path = folder.path("skipped.csv");
  auto toFile = run({"imports", "report", "k2m9x4", "-o", path});
  EXPECT_EQ(toFile.code, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  // The note about the saved file goes to stderr, which leaves stdout empty.
  EXPECT_EQ(toFile.err, "Saved " + path + ".\n");
  EXPECT_EQ(folder.read("skipped.csv"), csv);
}

TEST_F(ImportsCommand, DeleteNeedsYes) {
  service.on("DELETE", kImportPath, FakeService::empty(204));
  // Signed out on purpose: exit code 2 instead of 4 shows that the missing --yes is noticed before
  // the sign-in is.
  auto refused = signedOut({"imports", "delete", "k2m9x4"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "Error: deleting an import cannot be undone; add --yes to go ahead\n" + kUsageHint);
  EXPECT_EQ(service.count(), 0u);

  auto deleted = run({"imports", "delete", "k2m9x4", "--yes"});
  EXPECT_EQ(deleted.code, 0) << deleted.err;
  // The 204 has no body and so no message, which leaves the command's own sentence.
  EXPECT_EQ(deleted.out, "Import deleted.\n");
  EXPECT_EQ(service.count("DELETE", kImportPath), 1u);
}

TEST_F(ImportsCommand, AServiceWithoutImportsSaysItIsSwitchedOff) {
  // One rule answers any method on any path that begins like this, so all six subcommands meet the
  // same 404.
  service.onPrefix("*", "/v1/imports", FakeService::json(404, R"({"message": "Not Found"})"));
  // The file must really exist. Otherwise upload would stop at reading it, with exit code 2, and
  // never reach the service.
  const std::string path = folder.write("ratings.csv", "Const,Your Rating\n");
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"upload", "imdb", path},
      {"view", "k2m9x4"},
      {"start", "k2m9x4"},
      {"report", "k2m9x4"},
      {"delete", "k2m9x4", "--yes"},
  };
  // Each run is signed in and well formed, so the 404 is the only thing that can stop it. The same
  // sentence for all six shows that it doesn't depend on the subcommand.
  for (const auto& words : commands) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> args = {"imports"};
    args.insert(args.end(), words.begin(), words.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "Error: not found: Imports are switched off on this server, or what was named does not exist\n");
  }
}

TEST_F(ImportsCommand, MistakesAreCaughtBeforeTheSignInCheck) {
  const std::string path = folder.write("ratings.csv", "Const,Your Rating\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The allowed sources are listed alphabetically in the message, whatever order the code names
  // them in. The words for a missing file come from the system, so noSuchFileWords supplies them.
  // The row with an empty id carries --yes, so a missing confirmation cannot be the reason for its
  // refusal.
  const std::vector<Case> cases = {
      {{"upload", "IMDb", path}, "the source is one of goodreads, imdb, letterboxd, got \"IMDb\""},
      {{"upload", "imdb", folder.path("missing.csv")},
       "cannot read " + folder.path("missing.csv") + ": open " + folder.path("missing.csv") + ": " +
           noSuchFileWords()},
      {{"view", "k2m9x4", "--destination", "movie"}, "--destination looks like key=value, got \"movie\""},
      {{"start", "k2m9x4", "--destination", "=films"}, "--destination looks like key=value, got \"=films\""},
      // Import ids go into the request's path.
      {{"view", ".."}, "not an import id: \"..\""},
      {{"report", "k2m9x4/../.."}, "not an import id: \"k2m9x4/../..\""},
      {{"delete", "", "--yes"}, "not an import id: \"\""},
      {{"upload", "imdb"}, "accepts 2 arg(s), received 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"imports"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Signed out, so that exit code 2 proves these checks run before the sign-in check, which
    // would give 4.
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }

  // The same file with a correct source: nothing is wrong with the arguments any more, so now the
  // missing sign-in decides.
  auto notSignedIn = signedOut({"imports", "upload", "imdb", path});
  EXPECT_EQ(notSignedIn.code, 4) << notSignedIn.err;
  // The destination is a name and would need a lookup. The count of zero below shows that the
  // sign-in check stops the command before that request.
  auto viewSignedOut = signedOut({"imports", "view", "k2m9x4", "--destination", "movie=Films"});
  EXPECT_EQ(viewSignedOut.code, 4) << "no category is looked up before the sign-in check";
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(ImportsCommand, ServiceTextReachesTheTerminalMadeVisible) {
  service.on("GET", "/v1/imports", FakeService::json(200, R"({"data": [{"id": "k2m9x4", "source": "imdb",
      "status": "done\u001b]0;pwned\u0007", "fileName": "x\u001b[2J.csv", "total": 1,
        "hasReport": false}]})"));
  auto result = run({"imports", "list"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  // The escape character is printed as the two characters "^[", and the "[2J" that followed it
  // stays. So "x", "^[", "[2J" and ".csv" give "x^[[2J.csv".
  EXPECT_NE(result.out.find("x^[[2J.csv"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace plovrin
