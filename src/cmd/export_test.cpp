// plovrin export in its JSON form, and what every form shares: the usage checks made before any
// request, the categories chosen, the file written whole or not at all, and the progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/export_testing.h"
#include "support/json.h"

namespace plovrin {
namespace {

using testing::ExportTest;
using testing::kExportFilmsTopicsPath;

// The names of the files in a folder.
std::vector<std::string> exportFolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ExportTest, JSONHoldsEachPieceAsItsOwnCommandPrintsIt) {
  library();
  auto result = run({"export"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // Written a piece at a time, the whole reads as the program's one JSON form of it.
  auto parsed = parseJSON(result.out);
  // Stops the test here on a bad parse, since the result is dereferenced next.
  ASSERT_TRUE(parsed.ok()) << result.out;
  JSON exported = *parsed;
  // The writer pieces the document together by hand; formatting the parsed value again must give
  // the same bytes, so a wrong indent, comma or line end at any depth fails here.
  EXPECT_EQ(jsonForm(exported), result.out);

  EXPECT_EQ(exported["version"], 1);
  EXPECT_EQ(exported["exportedAt"], testing::exportTime());
  EXPECT_EQ(jsonForm(exported["user"]), "{\n  \"username\": \"mara\",\n  \"name\": \"Mara Lind\"\n}\n");
  std::vector<std::string> members;
  // Member order is part of the form, so the keys are compared as a list and not merely looked up.
  for (const auto& member : exported.items()) members.push_back(member.key());
  EXPECT_EQ(members,
            (std::vector<std::string>{"version", "exportedAt", "user", "categories", "collections"}));

  // Each category is what `categories view --json` prints, with its topics last; each topic what
  // `topics view --json` prints, with its notes (every page) last.
  ASSERT_EQ(exported["categories"].size(), 2u);
  // These are copies, so the added members can be erased below and the rest compared with what the
  // single commands print.
  JSON films = exported["categories"][0];
  JSON books = exported["categories"][1];
  // A category without topics still carries an empty array, not a missing member.
  EXPECT_EQ(books["topics"], JSON::array());
  JSON topics = films["topics"];
  films.erase("topics");
  books.erase("topics");
  EXPECT_EQ(jsonForm(films), run({"--json", "categories", "view", "films-k7qm2x"}).out);
  EXPECT_EQ(jsonForm(books), run({"--json", "categories", "view", "books-b5b5b5"}).out);

  // Asserted, not merely expected, because the loop indexes the topics by position.
  ASSERT_EQ(topics.size(), 3u);
  const std::vector<std::string> ids = {"past-lives-a8b2c9", "arrival-a1a1a1", "tar-c1d2e3"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    JSON topic = topics[i];
    JSON notes = topic["notes"];
    topic.erase("notes");
    EXPECT_EQ(jsonForm(topic), run({"--json", "topics", "view", "films-k7qm2x", ids[i]}).out);
    // The --all makes the command follow its pages as the export does; without it a long list
    // could differ.
    EXPECT_EQ(jsonForm(notes), run({"--json", "notes", "list", "films-k7qm2x", ids[i], "--all"}).out);
  }
  EXPECT_EQ(topics[0]["notes"].size(), 2u);
  EXPECT_EQ(topics[0]["ratings"][0]["id"], "r2") << "ratings newest first, as the service gives them";

  ASSERT_EQ(exported["collections"].size(), 1u);
  EXPECT_EQ(jsonForm(exported["collections"][0]),
            run({"--json", "collections", "view", "favourites-f4v0r1"}).out);

  // Topics are asked for in a stable order, every page of them.
  auto asked = service.requests("GET", kExportFilmsTopicsPath);
  ASSERT_GE(asked.size(), 2u);
  // The first request carries no page number and the next asks for page 2, as the walk goes from 0
  // straight to 2. The sort order must be there from the first request on.
  EXPECT_EQ(asked[0].rawQuery, "direction=asc&sort=name");
  EXPECT_EQ(asked[1].queryValue("page"), "2");
}

// With nothing to list, both arrays must close as [] on the member's own line, and the comma
// between categories and collections must still be there. The "-o -" stands for stdout.
TEST_F(ExportTest, AnEmptyLibraryIsAWholeDocument) {
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "", "username": "new"}})"));
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/collections", FakeService::json(200, R"({"data": []})"));
  auto result = run({"export", "-o", "-"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\n"
            "  \"version\": 1,\n"
            "  \"exportedAt\": \"" +
                testing::exportTime() +
                "\",\n"
                "  \"user\": {\n"
                "    \"username\": \"new\",\n"
                "    \"name\": \"\"\n"
                "  },\n"
                "  \"categories\": [],\n"
                "  \"collections\": []\n"
                "}\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ExportTest, UsageMistakesExitTwoBeforeAnyRequest) {
  // Puts a folder named notes in place, for the case that gives a folder as the file to save to.
  folder.write("notes/keep.txt", "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case pairs a command line with its exact message. The letterboxd form is tried with no
  // category and with two, since it takes exactly one.
  const std::vector<Case> cases = {
      {{"export", "--format", "xml"}, "unknown format \"xml\"; give json, csv or letterboxd"},
      {{"export", "--format", "letterboxd"},
       "--format letterboxd exports one category: give it with --category, once"},
      {{"export", "--format", "letterboxd", "--category", "films", "--category", "books"},
       "--format letterboxd exports one category: give it with --category, once"},
      {{"export", "--category", " "}, "--category needs a category: its id, name or slug"},
      {{"export", "-o", folder.path("notes")},
       folder.path("notes") + " is a folder; give the name of a file to save to"},
      {{"export", "-o", folder.path("missing/library.json")},
       "the folder " + folder.path("missing") + " does not exist; nothing was saved"},
#ifdef _WIN32
      // This build has no --jq at all, which the frame says first.
      {{"--json", "export", "--jq", ".categories"},
       "--jq is not available in this build of plovrin; pipe --json into jq instead"},
#else
      {{"--json", "export", "--jq", ".categories"},
       "--jq does not filter an export; pipe the file through jq"},
#endif
      {{"export", "films"}, "unknown command \"films\" for \"plovrin export\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = run(c.args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // Checked after all the cases together: a single request from any of them would fail it.
  EXPECT_EQ(service.count(), 0u);
  // Only the folder made at the start is there, so no refused command left a file behind.
  EXPECT_EQ(exportFolderEntries(folder.path()), std::vector<std::string>{"notes"});

  // Being signed out has its own exit code, 4 instead of 2, and is also noticed without a request.
  auto signedOutRun = signedOut({"export"});
  EXPECT_EQ(signedOutRun.code, 4);
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(ExportTest, NamedCategoriesAreResolvedAndExportedOnceEach) {
  films();
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  // The same category by name and by id: duplicates are dropped after names are resolved, so both
  // end up as one id.
  auto result = run({"export", "--format", "csv", "--category", "Films", "--category", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(service.count("GET", "/v1/categories/films-k7qm2x"), 1u);
  // Three topics, one rated twice: four rows under the header.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 6) << result.out;
  EXPECT_EQ(service.count("GET", "/v1/me"), 0u) << "the CSV form has no account in it";

  // A name that matches nothing ends the export before anything is written.
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/spaces", FakeService::json(200, R"({"data": []})"));
  auto unknown = run({"export", "--category", "Operas", "-o", folder.path("operas.json")});
  // A name that isn't found exits with 5, apart from the 2 of a usage mistake.
  EXPECT_EQ(unknown.code, 5);
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(exportFolderEntries(folder.path()).empty());
}

TEST_F(ExportTest, AFileTakesItsNameOnlyWhenWhole) {
  library();
  // An older export already has the name, so this run must replace it.
  const std::string path = folder.write("library.json", "the export of last week\n");
  auto saved = run({"export", "-o", path});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out, "");
  EXPECT_EQ(saved.err, "Saved " + path + ".\n");
  // Byte equality with a second run needs both to carry the same export time, which is part of the
  // document.
  EXPECT_EQ(folder.read("library.json"), run({"export"}).out);

  // The service fails on the second page of topics: the file written so far is thrown away and
  // the one there stays as it was.
  const std::string before = folder.read("library.json");
  // Page 1 succeeds and promises a second, so the failure comes once a topic has already been
  // handed to the writer, not before the output has begun.
  service.on("GET", kExportFilmsTopicsPath, [](const RecordedRequest& request) {
    if (request.queryValue("page") == "2") return FakeService::json(500, R"({"message": "Server Error"})");
    return FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"}],
      "pagination": {"currentPage": 1, "lastPage": 2, "total": 3}})");
  });
  auto failed = run({"export", "-o", path});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(failed.err.starts_with("Error: ")) << failed.err;
  EXPECT_EQ(failed.err.find("Saved"), std::string::npos) << failed.err;
  EXPECT_EQ(folder.read("library.json"), before);
  // The listing would also show a partly written file left under another name, which comparing
  // library.json alone would miss.
  EXPECT_EQ(exportFolderEntries(folder.path()), std::vector<std::string>{"library.json"});
}

TEST_F(ExportTest, AServiceThatRepeatsAPageIsNotFollowedForEver) {
  films();
  checkRoutesUsed = false;  // the export stops before the topics it would read
  // Every request gets page 1 of 9. The first reply is accepted, as the page number is checked
  // only from the second request on; the second reply still says 1 where 2 was asked for, and the
  // walk stops.
  service.on("GET", kExportFilmsTopicsPath,
             FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"}],
               "pagination": {"currentPage": 1, "lastPage": 9}})"));
  auto result = run({"export", "--format", "csv", "--category", "films-k7qm2x"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err,
            "Error: the service sent page 1 when page 2 was asked for; stopped following pages\n");
}

TEST_F(ExportTest, ProgressIsOneLineOnATerminalAndGoneAtTheEnd) {
  films();
  // The counts say twelve thousand topics; the list holds three.
  service.on("GET", "/v1/categories/films-k7qm2x", FakeService::json(200, R"({"data": {"id": "films-k7qm2x",
      "name": "Films", "topicsCount": 12000, "scaleMin": 1, "scaleMax": 10, "visibility": "friends"}})"));
  const std::string path = folder.path("films.csv");
  const std::vector<std::string> args = {"export",       "--format", "csv", "--category",
                                         "films-k7qm2x", "-o",       path};

  // Only stderr is a terminal here; the rows go to a file, so the progress line has the screen to
  // itself.
  auto shown = run(args, RunOptions{.stderrIsTerminal = true});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // The first topic is drawn at once, so this text is certain. Later redraws depend on how fast
  // the run goes and are not checked. The total comes from the category's count, not from the
  // topics listed.
  EXPECT_TRUE(shown.err.starts_with("\rExported 1 of 12,000 topics\u2026\x1b[K")) << shown.err;
  // The line is wiped before the closing message, which would otherwise be written after the
  // progress text.
  EXPECT_TRUE(shown.err.ends_with("\r\x1b[KSaved " + path + ".\n")) << shown.err;
  // The one line feed belongs to the closing message; redraws use only a carriage return.
  EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 1) << "one line, redrawn in place";

  auto piped = run(args);
  EXPECT_EQ(piped.err, "Saved " + path + ".\n");
}

// The sink holds bytes back until a chunk is full or it is flushed, so a small export may meet the
// full disk only at the last flush. That late error must still set the exit code and the message.
TEST_F(ExportTest, AFullDiskEndsTheExport) {
  library();
  auto result = run({"export"}, RunOptions{.stdoutIsFull = true});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: write stdout: No space left on device\n");
}

}  // namespace
}  // namespace plovrin
