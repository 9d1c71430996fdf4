// The topics commands that tidy topics (copy, cover, link, unlink, merge, bulk) against a fake
// service: what they send, what they print, and what they must not send.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/library_testing.h"

namespace plovrin {
namespace {

using testing::kCategoryID;
using testing::kTopicID;
using testing::kTopicPath;
using testing::LibraryCommandTest;

// Runs the topics commands against routes that each test registers first, then compares the exit
// code, the printed text and the body that reached the service. Where a command has several forms,
// a table of cases drives one loop, and SCOPED_TRACE names the failing case. The body checks read
// service.last(), so they hold only while a command makes its lookups before the request that
// changes something. The last test runs signed out and expects that no request is made.
const std::string kBulkPath = "/v1/categories/films-k7qm2x/topics/bulk";
const std::string kMergePath = "/v1/topics/past-lives-a8b2c9/merge";

// Past Lives with the fields an edit must send back as they are.
const std::string kPastLivesWithFields = testing::topicReply(
    "[]", "[]", R"("description": "Two friends, decades apart", "visibility": "friends")");

// A change answered with a topic.
FakeReply topicAnswer(const std::string& message, const std::string& id = kTopicID) {
  // The message and id are spliced into the JSON unescaped, so neither may hold a quote or a
  // backslash.
  return FakeService::json(200, R"({"message": ")" + message + R"(", "data": {"id": ")" + id +
                                    R"(", "name": "Past Lives", "categoryId": "films-k7qm2x", "scale": 10,
                                    "scaleMin": 1, "ratings": []}})");
}

class TopicUpkeepCommand : public LibraryCommandTest {};

// Without flags the copy is a new topic. --into switches copy_choice to existing and names the
// target, while --space keeps it new and adds the space's id.
TEST_F(TopicUpkeepCommand, CopySendsWhereTheCopyGoes) {
  // An id passed here instead of the default lets the checks below tell the copy from its source.
  service.on("POST", kTopicPath + "/copy", topicAnswer("", "past-lives-z9z9z9"));
  // Needed for the --space case: the name Film Club has to become film-club-c1c1c1 before the copy
  // is posted.
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "film-club-c1c1c1", "name": "Film Club"}]})"));
  const struct {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{}, R"({"copy_choice": "new"})"},
      {{"--into", "past-lives-e1e1e1"},
       R"({"copy_choice": "existing", "existing_topic_id": "past-lives-e1e1e1"})"},
      {{"--space", "Film Club"}, R"({"copy_choice": "new", "space_id": "film-club-c1c1c1"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"topics", "copy", kCategoryID, kTopicID};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Copied Past Lives: it is past-lives-z9z9z9 in category films-k7qm2x.\n");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
  // Quiet output is the new id and a newline, ready to be fed to another command.
  EXPECT_EQ(run({"topics", "copy", kCategoryID, kTopicID, "-q"}).out, "past-lives-z9z9z9\n");
  auto json = run({"--json", "topics", "copy", kCategoryID, kTopicID});
  auto printed = nlohmann::json::parse(json.out);
  // The service's empty message is passed on as it came; unlink, by contrast, puts its own words
  // in that place.
  EXPECT_EQ(printed["message"], "");
  EXPECT_EQ(printed["topic"]["id"], "past-lives-z9z9z9");
}

// The command reads the topic first, then posts its fields back as multipart parts beside the
// image. The request itself is a POST, and the _method part says PUT.
TEST_F(TopicUpkeepCommand, CoverSendsTheImageWithTheTopicAsItIs) {
  service.on("GET", kTopicPath, FakeService::json(200, kPastLivesWithFields));
  service.on("POST", kTopicPath, topicAnswer(""));
  const std::string poster = folder.path("poster.jpg");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any command opens the file. Binary mode keeps the bytes as written.
  std::ofstream(poster, std::ios::binary) << "JPEG\x01";
  const struct {
    std::string image;
    // Read only by the case whose image is "-". Standard input has no file name, so the part is
    // called cover, and the \r\n must arrive unchanged.
    std::string stdinText;
    std::string fileName;
    std::string content;
  } cases[] = {
      {poster, "", "poster.jpg", "JPEG\x01"},
      {"-", "PNG\r\n", "cover", "PNG\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    auto result = run({"topics", "cover", kCategoryID, kTopicID, c.image}, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Cover saved.\n");
    const RecordedRequest saved = service.last();
    // part() is compared with null before it is dereferenced; ASSERT ends the test here, where
    // EXPECT would go on into the null pointer.
    ASSERT_NE(saved.part("cover"), nullptr);
    EXPECT_EQ(saved.part("cover")->filename, c.fileName);
    EXPECT_EQ(saved.part("cover")->content, c.content);
    // What is not sent would be cleared.
    for (const auto& [field, value] :
         std::vector<std::pair<std::string, std::string>>{{"name", "Past Lives"},
                                                          {"description", "Two friends, decades apart"},
                                                          {"visibility", "friends"},
                                                          {"_method", "PUT"}}) {
      ASSERT_NE(saved.part(field), nullptr) << field;
      EXPECT_EQ(saved.part(field)->content, value);
    }
  }
}

TEST_F(TopicUpkeepCommand, CoverRemoveTakesItAwayAndAFileThatCannotBeReadSavesNothing) {
  service.on("GET", kTopicPath, FakeService::json(200, kPastLivesWithFields));
  service.on("DELETE", kTopicPath + "/cover", FakeService::empty(204));
  // Removal is a DELETE on the cover's own path, so no topic fields have to be sent back with it.
  auto removed = run({"topics", "cover", kCategoryID, kTopicID, "--remove"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "The cover is gone.\n");

  // Forgets the requests of the removal, so that the count at the end speaks for the unreadable
  // file alone.
  service.clearRequests();
  const std::string missing = folder.path("missing.jpg");
  auto unreadable = run({"topics", "cover", kCategoryID, kTopicID, missing});
  EXPECT_EQ(unreadable.code, 2);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The reason
  // after the last colon comes from the system and is left unchecked.
  EXPECT_EQ(unreadable.err.rfind("Error: cannot read " + missing + ": ", 0), 0u) << unreadable.err;
  EXPECT_EQ(service.count("POST", kTopicPath), 0u);
}

// The four work flags are the same in each case and only the optional ones vary, so a difference
// between bodies comes from --year or --url.
TEST_F(TopicUpkeepCommand, LinkSendsTheWorkAndLeavesOutWhatWasNotGiven) {
  // A message that is not empty is printed word for word, which is why the output stays the same
  // even when no year was sent.
  service.on("POST", kTopicPath + "/work", topicAnswer("Linked to Past Lives (2023)."));
  const std::vector<std::string> work = {"--provider", "tmdb",  "--id",    "666277",
                                         "--kind",     "movie", "--title", "Past Lives"};
  const struct {
    // A year of 0 counts as not given: its body equals the one without flags. A real year goes out
    // as the number 2023, not as a string.
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{}, R"({"provider": "tmdb", "external_id": "666277", "kind": "movie", "title": "Past Lives"})"},
      {{"--year", "0"},
       R"({"provider": "tmdb", "external_id": "666277", "kind": "movie", "title": "Past Lives"})"},
      {{"--year", "2023", "--url", "https://tmdb.example.org/movie/666277"},
       R"({"provider": "tmdb", "external_id": "666277", "kind": "movie", "title": "Past Lives", "year": 2023,
           "source_url": "https://tmdb.example.org/movie/666277"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"topics", "link", kCategoryID, kTopicID};
    args.insert(args.end(), work.begin(), work.end());
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Linked to Past Lives (2023).\n");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(TopicUpkeepCommand, UnlinkShowsTheTopicAsItIsNow) {
  // The answer's message is empty, so the command supplies "Unlinked." itself, both in the plain
  // output and in the JSON message.
  service.on("DELETE", kTopicPath + "/work", topicAnswer(""));
  auto plain = run({"topics", "unlink", kCategoryID, kTopicID});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Unlinked.\n");
  auto json = run({"--json", "topics", "unlink", kCategoryID, kTopicID});
  auto printed = nlohmann::json::parse(json.out);
  EXPECT_EQ(printed["message"], "Unlinked.");
  EXPECT_EQ(printed["topic"]["name"], "Past Lives");
}

TEST_F(TopicUpkeepCommand, MergeTakesThePartsNamedAndTellsHowToUndoIt) {
  // The trashItemId is what the undo line is built from: trash-m1 here ends up in "plovrin trash
  // restore trash-m1".
  service.on("POST", kMergePath, FakeService::json(200, R"({"message": "", "trashItemId": "trash-m1"})"));
  // The duplicate is given by name as "Past Lives Copy" but listed as "past lives copy", so the
  // lookup must ignore case to arrive at past-lives-b7c3d1.
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, R"({"data": [{"id": "past-lives-b7c3d1", "name": "past lives copy"
}]
})"));
  const struct {
    // A comma list and a repeated --take must give the same body. Each part named is sent with the
    // value duplicate, and a part not named is left out.
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{}, R"({"duplicate_id": "past-lives-b7c3d1"})"},
      {{"--take", "cover,name"},
       R"({"duplicate_id": "past-lives-b7c3d1", "cover": "duplicate", "name": "duplicate"})"},
      {{"--take", "cover", "--take", "name"},
       R"({"duplicate_id": "past-lives-b7c3d1", "cover": "duplicate", "name": "duplicate"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"topics", "merge", kCategoryID, kTopicID, "Past Lives Copy"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Merged.\n");
    // The undo hint goes to stderr, so stdout holds just the result and can be piped.
    EXPECT_EQ(result.err, "It is in the trash. Undo: plovrin trash restore trash-m1\n");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(TopicUpkeepCommand, MergeOfATopicIntoItselfSendsNothing) {
  // The duplicate goes to the trash; were it the topic itself, the topic would go with it.
  auto result = run({"topics", "merge", kCategoryID, kTopicID, kTopicID});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "Error: a topic cannot be merged into itself\n" + kUsageHint);
  // No method or path is named, so a lookup made before the refusal would show up here too.
  EXPECT_EQ(service.count(), 0u);
}

// Each action sends its own target field: status, collection_id or category_id. Delete needs none.
TEST_F(TopicUpkeepCommand, BulkSendsTheActionWithItsTarget) {
  // A null error means that no topic was left alone, so stderr must stay empty.
  service.on("POST", kBulkPath, FakeService::json(200, R"({"message": "", "error": null})"));
  // Turns the name Favourites into the collection_id that the collect case expects.
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "favourites-f4v0r1", "name": "Favourites"}]})"));
  // Serves --to in the move case, where "shows" matches the category Shows whatever its case.
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "shows-s5s5s5", "name": "Shows"}]})"));
  const struct {
    std::vector<std::string> args;
    // Given "-", the command reads ids from here, split at spaces as well as line ends, with blank
    // lines ignored. The first case's text thus yields three ids from two filled lines.
    std::string stdinText;
    std::string body;
  } cases[] = {
      {{"status", "-", "--status", "finished"},
       "past-lives-a8b2c9\narrival-a1a1a1 dune-d3d3d3\n\n",
       R"({"action": "status", "topics": ["past-lives-a8b2c9", "arrival-a1a1a1", "dune-d3d3d3"],
           "status": "finished"})"},
      {{"collect", "arrival-a1a1a1", "--collection", "Favourites"},
       "",
       R"({"action": "collect", "topics": ["arrival-a1a1a1"], "collection_id": "favourites-f4v0r1"})"},
      // --status goes with any action, as given.
      {{"move", "arrival-a1a1a1", "dune-d3d3d3", "--to", "shows", "--status", "paused"},
       "",
       R"({"action": "move", "topics": ["arrival-a1a1a1", "dune-d3d3d3"], "category_id": "shows-s5s5s5",
           "status": "paused"})"},
      {{"delete", "arrival-a1a1a1"}, "", R"({"action": "delete", "topics": ["arrival-a1a1a1"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"topics", "bulk", kCategoryID};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Done.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(TopicUpkeepCommand, BulkNamesTheTopicsLeftAloneOnStderr) {
  // The first answer goes to the plain run and the second to the JSON run, so the two runs must
  // keep this order. Only the first has the trash header, hence the undo line there and the empty
  // stderr later.
  service.onSequence(
      "POST", kBulkPath,
      {FakeService::json(
           200, R"({"message": "Moved 1 of 2 to the trash.", "error": "dune-d3d3d3: not yours\u001b[2J"})",
           {{"Plovrin-Trash-Item", "trash-b1"}}),
       FakeService::json(200,
                         R"({"message": "Moved 1 of 2 to the trash.", "error": "dune-d3d3d3: not yours"})")});
  auto plain = run({"topics", "bulk", kCategoryID, "delete", "arrival-a1a1a1", "dune-d3d3d3"});
  // A bulk change that is carried out only in part still exits with 0; the topics left alone are
  // told in text.
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Moved 1 of 2 to the trash.\n");
  // The escape character in the service's text comes out as the two visible characters ^[, so the
  // terminal gets no control sequence.
  EXPECT_EQ(plain.err,
            "dune-d3d3d3: not yours^[[2J\n"
            "It is in the trash. Undo: plovrin trash restore trash-b1\n");
  // In JSON the service's error field appears as skipped, within the document rather than on
  // stderr.
  auto json = run({"--json", "topics", "bulk", kCategoryID, "delete", "arrival-a1a1a1", "dune-d3d3d3"});
  EXPECT_EQ(
      json.out,
      "{\n  \"message\": \"Moved 1 of 2 to the trash.\",\n  \"skipped\": \"dune-d3d3d3: not yours\"\n}\n");
  EXPECT_EQ(json.err, "");
}

// Exit code 2 marks a wrong command line and 4 a missing sign-in. Running signed out shows which
// check comes first: if sign-in were checked earlier, the first loop would get 4.
TEST_F(TopicUpkeepCommand, ChecksThatNeedNoServiceComeBeforeTheSignInCheck) {
  const struct {
    // Written without the leading "topics", which the loop adds. The counts in the messages start
    // after the subcommand, and a bulk action counts as an argument: "films delete" is 2 of the 3
    // needed.
    std::vector<std::string> args;
    // Left empty even for the case that reads "-", which is how it comes to have no topics.
    std::string stdinText;
    std::string message;
  } cases[] = {
      {{"cover", "films", "Past Lives", "poster.jpg", "--remove"}, "", "give an image or --remove"},
      {{"cover", "films", "Past Lives"}, "", "give an image or --remove"},
      {{"cover", "films", "Past Lives", "a.jpg", "b.jpg"}, "", "accepts between 2 and 3 arg(s), received 4"},
      {{"link", "films", "Past Lives", "--provider", "tmdb", "--id", "1", "--kind", "movie"},
       "",
       "give --provider, --id, --kind and --title (plovrin covers search finds them)"},
      {{"link", "films", "Past Lives", "--provider", "", "--id", "1", "--kind", "movie", "--title", "x"},
       "",
       "give --provider, --id, --kind and --title (plovrin covers search finds them)"},
      {{"merge", "films", "Past Lives", "dup", "--take", "covers"},
       "",
       "--take is one of cover, description, name, got \"covers\""},
      {{"merge", "films", "Past Lives"}, "", "accepts 3 arg(s), received 2"},
      {{"bulk", "films", "Move", "a"},
       "",
       "the action is one of collect, delete, move, status, got \"Move\""},
      {{"bulk", "films", "status", "-", "--status", "finished"}, "", "no topics were given"},
      {{"bulk", "films", "status", "a"}, "", "status needs --status"},
      {{"bulk", "films", "collect", "a"}, "", "collect needs --collection"},
      {{"bulk", "films", "move", "a"}, "", "move needs --to"},
      {{"bulk", "films", "delete"}, "", "requires at least 3 arg(s), only received 2"},
      {{"copy", "films"}, "", "accepts 2 arg(s), received 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"topics"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = runWith({.args = args, .stdinText = c.stdinText, .signedIn = false});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // These command lines are well formed, so they pass the argument checks and stop at the sign-in.
  // The first element spells out its type because the braced lists after it give the compiler
  // nothing to deduce one from.
  for (std::vector<std::string> args : {std::vector<std::string>{"topics", "copy", "films", "Past Lives"},
                                        {"topics", "cover", "films", "Past Lives", "--remove"},
                                        {"topics", "unlink", "films", "Past Lives"},
                                        {"topics", "merge", "films", "Past Lives", "dup", "--take", "name"},
                                        {"topics", "bulk", "films", "delete", "a"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
  }
  // Covers both loops: neither a wrong command line nor a missing sign-in may reach the service.
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
