// The commands on spaces themselves against a fake service: listing, viewing, saving through the
// form, deleting and leaving, the feed and the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Runs the commands on spaces through run and signedOut against replies registered on service,
// then checks the exit code, what went to each output stream and the requests the service
// received. A test registers its replies before the command runs; one that names a space by its
// name also needs filmClub, while one that gives the id does not. The exit codes tell failures
// apart: 2 for a wrong command line, 4 for a missing sign-in, 1 for a refusal by the service or an
// unusable file.
struct Spaces : CommandTest {
  // The space list answers a search for "Film Club" with that space.
  void filmClub() {
    // The reply is registered without regard to the query, so tests that use it show that the name
    // leads to this id, not which search text was sent.
    service.on("GET", "/v1/spaces",
               FakeService::json(200, R"({"data": [{"id": "film-club-c1c1c1", "name": "Film Club"}]})"));
  }
};

TEST_F(Spaces, ListInEachForm) {
  // The pagination block says 5 in all over 3 pages while only two spaces are sent, so the page
  // line checked below cannot come from counting rows.
  service.on("GET", "/v1/spaces", FakeService::json(200, R"({"data": [
    {"id": "film-club-c1c1c1", "name": "Film Club", "role": "owner", "membersCount": 2, "topicsCount": 14},
    {"id": "book-club-b2b2b2", "name": "Book club", "role": "", "membersCount": 1, "topicsCount": 0}],
    "pagination": {"currentPage": 1, "lastPage": 3, "total": 5}})"));
  auto plain = run({"spaces", "list", "--sort", "members", "-s", "club"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  // An empty role still takes its column: five blanks, the width of "owner", with a two-space gap
  // on either side, which makes nine spaces between "Book club" and 1.
  EXPECT_EQ(plain.out,
            "ID                NAME       ROLE   MEMBERS  TOPICS\n"
            "film-club-c1c1c1  Film Club  owner  2        14\n"
            "book-club-b2b2b2  Book club         1        0\n");
  // The hint about the next page goes to the error stream, so a pipe reading the output gets
  // nothing but the table.
  EXPECT_EQ(plain.err, "Page 1 of 3 (5 in all). Next: --page 2\n");
  EXPECT_EQ(service.last().queryValue("sort"), "members");
  EXPECT_EQ(service.last().queryValue("search"), "club");
  // Quiet output drops the header and prints bare ids, one a line, ready to feed to another
  // command.
  auto quiet = run({"spaces", "list", "-q"});
  EXPECT_EQ(quiet.out, "film-club-c1c1c1\nbook-club-b2b2b2\n");
}

TEST_F(Spaces, ViewSummarisesTheSpace) {
  filmClub();
  // The two replies are used up in order by the two runs below. The first wraps the space in
  // "data", the second in "space", and the command has to read both; the second also leaves out
  // the description and the role.
  service.onSequence("GET", "/v1/spaces/film-club-c1c1c1",
                     {FakeService::json(200, R"({"data": {"id": "film-club-c1c1c1", "name": "Film Club",
                        "description": "Films we watch together", "visibility": "space_members",
                          "role": "admin",
                        "membersCount": 3, "categoriesCount": 2, "topicsCount": 1, "collectionsCount": 0}})"),
                      FakeService::json(200, R"({"space": {"id": "film-club-c1c1c1", "name": "Film Club",
                        "visibility": "unlisted", "membersCount": 1, "categoriesCount": 0, "topicsCount": 2,
                        "collectionsCount": 1}})")});
  auto full = run({"spaces", "view", "Film Club"});
  ASSERT_EQ(full.code, 0) << full.err;
  // Each count picks its own word form: 1 gives "1 topic", while 0 takes the plural, "0
  // collections".
  EXPECT_EQ(
      full.out,
      "Film Club\n"
      "Films we watch together\n"
      "\n"
      "Your role: admin. 3 members, 2 categories, 1 topic, 0 collections. Seen by the space's members.\n");
  // This run gets the second reply. Without a role the reader counts as a visitor, and without a
  // description that line goes but the blank line before the summary stays.
  auto visitor = run({"spaces", "view", "film-club-c1c1c1"});
  EXPECT_EQ(
      visitor.out,
      "Film Club\n"
      "\n"
      "Your role: visitor. 1 member, 0 categories, 2 topics, 1 collection. Seen by anyone with its link.\n");
}

TEST_F(Spaces, CreateAndEditSendTheFormBackWithOnlyWhatWasGiven) {
  // No flag sets the field x, and its value is a list: it stands for whatever the form holds that
  // the command does not know, which must go back unchanged.
  service.on("GET", "/v1/spaces/create",
             FakeService::json(200, R"({"form": {"name": "", "visibility": "space_members", "x": [1]}})"));
  service.on("POST", "/v1/spaces", FakeService::json(201, R"({"data": {"id": "book-club-b2b2b2",
    "name": "Book club"}})"));
  // The words of the name are joined with a space, and "-" takes the description from stdin, where
  // the newline at the end is dropped.
  auto created = run({"spaces", "create", "Book", "club", "--description", "-"}, "Novels, mostly\n");
  ASSERT_EQ(created.code, 0) << created.err;
  EXPECT_EQ(created.out, "Created space Book club (book-club-b2b2b2).\n");
  // Name is replaced, description is added though the form had none, and visibility and x come
  // straight from the form.
  EXPECT_EQ(bodyOf(service.last()), jsonText(
                                        R"({"name": "Book club", "visibility": "space_members", "x": [1],
                              "description": "Novels, mostly"})"));
  auto quiet = run({"spaces", "create", "Book club", "-q"});
  EXPECT_EQ(quiet.out, "book-club-b2b2b2\n");

  // Editing starts from the space's own form rather than the empty one, so the name not given here
  // is sent as it was.
  service.on("GET", "/v1/spaces/book-club-b2b2b2/edit",
             FakeService::json(200, R"({"form": {"name": "Book club", "visibility": "space_members"}})"));
  service.on("PUT", "/v1/spaces/book-club-b2b2b2", FakeService::json(200, R"({"message": "Space saved.",
    "data": {"id": "book-club-b2b2b2", "name": "Book club"}})"));
  auto edited = run({"spaces", "edit", "book-club-b2b2b2", "--visibility", "unlisted"});
  ASSERT_EQ(edited.code, 0) << edited.err;
  // The plain line is built from the space in the reply; the service's "Space saved." shows up
  // only in the JSON form below.
  EXPECT_EQ(edited.out, "Saved space Book club (book-club-b2b2b2).\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"name": "Book club", "visibility": "unlisted"})"));
  auto json = run({"--json", "spaces", "edit", "book-club-b2b2b2", "--name", "Books"});
  // The space is printed as the reply has it, so the name is still "Book club" in spite of --name
  // Books. Fields the reply lacks come out as empty text or 0.
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "Space saved.", "space": {"id": "book-club-b2b2b2",
    "name": "Book club", "role": "", "membersCount": 0, "categoriesCount": 0, "topicsCount": 0,
    "collectionsCount": 0}})"));
}

TEST_F(Spaces, DeleteNeedsYesAndLeaveDoesNot) {
  filmClub();
  service.on("DELETE", "/v1/spaces/film-club-c1c1c1", FakeService::json(200, "{}"));
  // Leaving is a DELETE too, but on the membership below the space; the DELETE on the space itself
  // removes the space.
  service.on("DELETE", "/v1/spaces/film-club-c1c1c1/membership",
             FakeService::json(422, R"({"message": "The owner cannot leave; hand the space over first."})"));
  // Run signed out on purpose: code 2 rather than 4 shows that the missing --yes is noticed before
  // the sign-in check, and so before the name is looked up.
  auto refused = signedOut({"spaces", "delete", "Film Club"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(
      refused.err,
      "Error: deleting a space with everything in it cannot be undone; add --yes to go ahead\n" + kUsageHint);
  EXPECT_EQ(service.count(), 0u);

  // The service answers with an empty object, so the text is the command's own fallback.
  auto deleted = run({"spaces", "delete", "Film Club", "--yes"});
  ASSERT_EQ(deleted.code, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Space deleted.\n");
  // No --yes is asked for here; the request goes out, and the service's own reason for refusing is
  // what the user reads.
  auto left = run({"spaces", "leave", "Film Club"});
  EXPECT_EQ(left.code, 1);
  EXPECT_EQ(left.err, "Error: The owner cannot leave; hand the space over first.\n");
}

TEST_F(Spaces, FeedOfASpace) {
  service.on("GET", "/v1/spaces/film-club-c1c1c1/feed", FakeService::json(200, R"({"data": [
    {"id": "e1", "type": "rating", "occurredAt": "2026-12-01T10:00:00Z",
      "message": "Robin rated Perfect Days"}],
    "meta": {"nextCursor": "k9"}})"));
  // A feed moves on by cursor, not by page number: the nextCursor of the reply comes back as the
  // --cursor hint on the error stream, and the time is cut to its date.
  auto result = run({"spaces", "feed", "film-club-c1c1c1"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "DATE        ACTIVITY\n2026-12-01  Robin rated Perfect Days\n");
  EXPECT_EQ(result.err, "More: --cursor k9\n");
}

TEST_F(Spaces, PictureFromAFileOrTakenAway) {
  // The stream that writes the file is a temporary, closed at the end of its statement, so the
  // bytes are on disk before the command reads them.
  std::string path = folder.path("club.png");
  { std::ofstream(path, std::ios::binary) << "\x89PNG picture"; }
  service.on("POST", "/v1/spaces/film-club-c1c1c1/avatar", FakeService::json(200, "{}"));
  service.on("DELETE", "/v1/spaces/film-club-c1c1c1/avatar", FakeService::json(200, "{}"));
  auto set = run({"spaces", "picture", "film-club-c1c1c1", path});
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "Picture saved.\n");
  // The picture has to travel as a form part called "avatar". This is checked before the next run,
  // since last() then gives the DELETE instead.
  ASSERT_NE(service.last().part("avatar"), nullptr);
  auto removed = run({"spaces", "picture", "film-club-c1c1c1", "--remove"});
  EXPECT_EQ(removed.out, "The picture is gone.\n");
}

TEST_F(Spaces, APictureOverTheLimitIsRefusedBeforeAnythingIsSent) {
  std::string path = folder.path("huge.png");
  { std::ofstream(path, std::ios::binary) << "\x89PNG"; }
  // Grows the file to 20971521 bytes, one more than 20 MiB, without writing them out. The start is
  // still that of a PNG, which leaves the size as the reason to refuse it.
  std::filesystem::resize_file(path, 20 * 1024 * 1024 + 1);
  auto result = run({"spaces", "picture", "film-club-c1c1c1", path});
  // Code 1, not 2: the command line was right, the file was not.
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: read " + path + ": the file is larger than 20 MiB; nothing was sent\n");
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(Spaces, ChecksThatNeedNoServiceComeFirst) {
  // Each of these is wrong in its arguments alone. They run signed out, so code 2 shows that the
  // arguments are judged before the sign-in, which would give 4. Giving both an image and --remove
  // gets the same message as giving neither.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"spaces", "picture", "x", "a.png", "--remove"}, "give an image or --remove"},
      {{"spaces", "picture", "x"}, "give an image or --remove"},
      {{"spaces", "view", "x", "-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"spaces", "feed", "x", "--page", "2"}, "unknown flag: --page"},
      {{"spaces", "create"}, "requires at least 1 arg(s), only received 0"},
      {{"spaces", "picture", "x", "a", "b"}, "accepts between 1 and 2 arg(s), received 3"},
  };
  for (const auto& c : cases) {
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint) << c.message;
  }
  // These command lines are in order, delete even with its --yes, so the missing sign-in is the
  // first thing left to stop them.
  for (std::vector<std::string> args : {std::vector<std::string>{"spaces", "list"},
                                        {"spaces", "view", "x"},
                                        {"spaces", "leave", "x"},
                                        {"spaces", "delete", "x", "--yes"},
                                        {"spaces", "feed", "x"}}) {
    EXPECT_EQ(signedOut(args).code, 4) << args[1];
  }
  // Covers both loops: neither a wrong argument nor a missing sign-in may cost a request.
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
