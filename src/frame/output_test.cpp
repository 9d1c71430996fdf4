// The output forms: Output::done, Output::emit, tables with page hints, Output::save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "frame/app.h"
#include "support/temp_folder.h"

namespace plovrin {
namespace {

// An App over streams in memory, so a test can read what went to stdout and stderr. The App is
// declared last because it is built from the streams above it.
struct Printed {
  std::istringstream in;
  std::ostringstream out, err;
  App app{in, out, err, [](std::string_view) { return std::string(); }};
};

// The message differs from the fallback, so the output shows which of the two was used.
changeReport deletion() {
  changeReport report;
  report.Outcome = {"Topic deleted.", "trash-42"};
  report.fallback = "Deleted.";
  report.kind = "topic";
  report.value = RawJSON(JSON{{"id", "past-lives-a1b2c3"}, {"name", "Past Lives"}});
  report.ids = {"past-lives-a1b2c3"};
  return report;
}

TEST(Done, ThreeForms) {
  {
    Printed p;
    ASSERT_TRUE(p.app.Output.done(deletion()));
    EXPECT_EQ(p.out.str(), "Topic deleted.\n");
    EXPECT_EQ(p.err.str(), "It is in the trash. Undo: plovrin trash restore trash-42\n");
  }
  {
    Printed p;
    p.app.Output.asJSON = true;
    ASSERT_TRUE(p.app.Output.done(deletion()));
    // Members come in ascending order of name, so "topic" stands between "message" and "trashItem"
    // whatever order the report was filled in.
    EXPECT_EQ(p.out.str(),
              "{\n  \"message\": \"Topic deleted.\",\n  \"topic\": {\n    \"id\": \"past-lives-a1b2c3\",\n"
              "    \"name\": \"Past Lives\"\n  },\n  \"trashItem\": \"trash-42\"\n}\n");
    EXPECT_EQ(p.err.str(), "") << "no undo hint with --json";
  }
  {
    Printed p;
    p.app.Output.quiet = true;
    ASSERT_TRUE(p.app.Output.done(deletion()));
    EXPECT_EQ(p.out.str(), "past-lives-a1b2c3\n");
    EXPECT_EQ(p.err.str(), "");
  }
}

// The plain form trims the three spaces to nothing and takes the fallback; the JSON form falls
// back only on an empty message, so it keeps them. The report's value is never set, which gives
// null under "rating".
TEST(Done, ABlankMessageFallsBackInPlainFormOnly) {
  changeReport report;
  report.Outcome.Message = "   ";
  report.fallback = "Saved.";
  report.kind = "rating";
  Printed plain;
  ASSERT_TRUE(plain.app.Output.done(report));
  EXPECT_EQ(plain.out.str(), "Saved.\n");

  Printed json;
  json.app.Output.asJSON = true;
  ASSERT_TRUE(json.app.Output.done(report));
  EXPECT_EQ(json.out.str(), "{\n  \"message\": \"   \",\n  \"rating\": null\n}\n");
}

TEST(Done, OwnSentenceThenDetails) {
  changeReport report;
  report.Outcome.Message = "Rating saved.";
  report.text = "Rated Past Lives 8.5/10.";
  Printed p;
  // Writes straight to the underlying stream, past Out, so the expected order holds only if the
  // sentence has already reached it when after runs.
  report.after = [&] {
    p.out << "  details\n";
    return ok();
  };
  ASSERT_TRUE(p.app.Output.done(report));
  EXPECT_EQ(p.out.str(), "Rated Past Lives 8.5/10.\n  details\n");
}

TEST(Table, RowsHintsAndNothingHere) {
  struct Case {
    int rows, current, last, total;
    std::string err;
  };
  // A last page below 2, including 0, prints no hint, and the final page has no "Next" part. With
  // no rows even the header is left out.
  const std::vector<Case> cases = {
      {0, 1, 1, 0, "Nothing here.\n"},
      {2, 1, 1, 2, ""},
      {2, 0, 0, 2, ""},
      {2, 2, 5, 90, "Page 2 of 5 (90 in all). Next: --page 3\n"},
      {2, 5, 5, 90, "Page 5 of 5 (90 in all).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    Printed p;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < c.rows; ++i) rows.push_back({"id-" + std::to_string(i), "Été"});
    ASSERT_TRUE(p.app.Output.table({"ID", "NAME"}, rows, c.current, c.last, c.total));
    EXPECT_EQ(p.err.str(), c.err);
    // "id-0" has 4 characters and the padding is 2, so the first column is 6 wide and "ID" is
    // followed by four spaces. The last column gets no trailing spaces.
    EXPECT_EQ(p.out.str(), c.rows ? "ID    NAME\nid-0  Été\nid-1  Été\n" : "");
  }
}

TEST(Emit, JSONThenQuietThenRender) {
  JSON items = JSON::array({JSON{{"id", "a"}}});
  int rendered = 0;
  auto render = [&] {
    ++rendered;
    return ok();
  };
  Printed json;
  json.app.Output.asJSON = true;
  ASSERT_TRUE(json.app.Output.emit(JSON::array(), {}, render));
  EXPECT_EQ(json.out.str(), "[]\n");

  Printed quiet;
  quiet.app.Output.quiet = true;
  ASSERT_TRUE(quiet.app.Output.emit(items, {"a", "b"}, render));
  EXPECT_EQ(quiet.out.str(), "a\nb\n");

  Printed plain;
  ASSERT_TRUE(plain.app.Output.emit(items, {"a"}, render));
  // The counter is shared by all three runs, so 1 also proves that the JSON and quiet forms never
  // called render.
  EXPECT_EQ(rendered, 1);
}

TEST(Save, FileOrStdout) {
  Printed toStdout;
  // The length 8 is given because the text holds a NUL: built from the literal alone, the string
  // would end after "PNG". The NUL must come out as it is, not in a visible form.
  ASSERT_TRUE(toStdout.app.Output.save("-", std::string("PNG\0data", 8)));
  EXPECT_EQ(toStdout.out.str(), std::string("PNG\0data", 8));

  TempFolder folder;
  const std::string path = folder.path("story.png");
  Printed toFile;
  ASSERT_TRUE(toFile.app.Output.save(path, "image"));
  EXPECT_EQ(toFile.err.str(), "Saved " + path + ".\n");
  EXPECT_EQ(folder.read("story.png"), "image");

  Printed missingFolder;
  EXPECT_FALSE(missingFolder.app.Output.save("/nonexistent-folder/x.png", "image"));
  // The note on stderr follows a successful write only; the failure is told by the returned status
  // alone.
  EXPECT_EQ(missingFolder.err.str(), "");
}

}  // namespace
}  // namespace plovrin
