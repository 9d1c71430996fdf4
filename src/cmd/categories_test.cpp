// The categories commands against a fake service: what they print, what they send, and the
// requests they make or must not make.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

using ojson = nlohmann::ordered_json;

// Fixture for the tests below. Its helpers register canned answers with the fake service and send
// nothing themselves, so a test calls them before `run`.
struct Categories : CommandTest {
  // The own category list answers a search for "Films" with one category.
  void ownFilms() {
    // The answer is the same whatever the query says, and it holds two entries. The second merely
    // begins with "Films", so a lookup of "films" has to settle on the whole name, ignoring case,
    // and not on the prefix.
    service.on("GET", "/v1/categories",
               FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"},
                                                  {"id": "filmsnoir-b3c4d5", "name": "Films noir"}]})"));
  }
  // Wraps the fields by joining strings, so `formJSON` must itself be the text of a JSON object:
  // `{"name": ""}` is served as `{"form": {"name": ""}}`.
  void form(const std::string& path, const std::string& formJSON) {
    service.on("GET", path, FakeService::json(200, R"({"form": )" + formJSON + "}"));
  }
};

// Bare object that tests splice into `{"data": ...}`. In the raw string the `\n` stays two
// characters, so it is a JSON escape and becomes a line break once parsed. The second dimension
// has no description, which exercises the blank cell of the table.
const char* filmsDetail = R"({"id": "films-k7qm2x", "name": "Films", "description": "What I watch",
  "topicsCount": 12, "scaleMin": 1, "scaleMax": 10, "visibility": "friends",
  "dimensions": [{"id": "d1", "name": "Story", "description": "The plot\nand more", "weight": 3},
                 {"id": "d2", "name": "Acting", "weight": 2}]})";

// The handler builds its answer from the page asked for: two rows on page 1, then one each on
// pages 2 and 3. The command has to merge the four rows under a single header.
TEST_F(Categories, ListAllFollowsEveryPageIntoOneTable) {
  service.on("GET", "/v1/categories", [](const RecordedRequest& request) {
    // The first request carries no page parameter, so an empty value stands for page 1. Filling it
    // in here also keeps `std::stoi` below from being given an empty string.
    std::string page = request.queryValue("page");
    if (page.empty()) page = "1";
    ojson items = ojson::array();
    if (page == "1") {
      items.push_back({{"id", "films-k7qm2x"},
                       {"name", "Films"},
                       {"topicsCount", 12},
                       {"scaleMin", 1},
                       {"scaleMax", 10},
                       {"visibility", "private"}});
      items.push_back({{"id", "books-a1b2c3"},
                       {"name", "Books"},
                       {"topicsCount", 3},
                       {"scaleMin", 0},
                       {"scaleMax", 100},
                       {"visibility", "everyone"}});
    } else if (page == "2") {
      items.push_back({{"id", "games-x9y8z7"},
                       {"name", "Games"},
                       {"topicsCount", 0},
                       {"scaleMin", 1},
                       {"scaleMax", 5},
                       {"visibility", "friends"}});
    } else {
      items.push_back({{"id", "places-p1p1p1"},
                       {"name", "Places"},
                       {"topicsCount", 1},
                       {"scaleMin", 1},
                       {"scaleMax", 10},
                       {"visibility", "unlisted"}});
    }
    // `lastPage` is what ends the paging after the third request. `total` agrees with the 2 + 1 +
    // 1 rows served, and both numbers turn up in the note on stderr.
    ojson body = {{"data", items},
                  {"pagination", {{"currentPage", std::stoi(page)}, {"lastPage", 3}, {"total", 4}}}};
    return FakeService::json(200, body.dump());
  });

  auto result = run({"categories", "list", "--all"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Column widths come from the longest cell over all pages. "places-p1p1p1" has 13 characters and
  // arrives last, yet the header is already padded to 13 plus two spaces, so the table can't be
  // printed page by page.
  EXPECT_EQ(result.out,
            "ID             NAME    TOPICS  SCALE  VISIBILITY\n"
            "films-k7qm2x   Films   12      1-10   private\n"
            "books-a1b2c3   Books   3       0-100  everyone\n"
            "games-x9y8z7   Games   0       1-5    friends\n"
            "places-p1p1p1  Places  1       1-10   unlisted\n");
  // The page note goes to stderr, which leaves stdout holding nothing but the table for a pipe to
  // read.
  EXPECT_EQ(result.err, "Page 3 of 3 (4 in all).\n");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].rawQuery, "") << "the first page is asked for without a number";
  EXPECT_EQ(requests[1].queryValue("page"), "2");
  EXPECT_EQ(requests[2].queryValue("page"), "3");
}

// The space is given by name, so its id must be looked up first and then used in the path of the
// list request.
TEST_F(Categories, ListOfASpaceSendsTheQueryAndPrintsIds) {
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "book-club-c1c1c1", "name": "Book club"}]})"));
  service.on("GET", "/v1/spaces/book-club-c1c1c1/categories",
             FakeService::json(200, R"({"data": [{"id": "novels-n1n1n1", "name": "Novels"},
                                                {"id": "poems-p2p2p2", "name": "Poems"}],
                                       "pagination": {"currentPage": 1, "lastPage": 4, "total": 8}})"));
  // The answer says page 1 of 4, which would be a reason for a page hint. With `-q` stdout holds
  // bare ids, one per line, and stderr stays empty.
  auto result = run({"categories", "list", "--space", "Book club", "-q", "--sort", "name", "--direction",
                     "desc", "-s", "o"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "novels-n1n1n1\npoems-p2p2p2\n");
  EXPECT_EQ(result.err, "") << "no page hint with -q";
  // The category list is the last request made, after the lookup of the space, so `last()` is the
  // one that must carry the sort, direction and search values.
  auto listed = service.last();
  EXPECT_EQ(listed.queryValue("sort"), "name");
  EXPECT_EQ(listed.queryValue("direction"), "desc");
  EXPECT_EQ(listed.queryValue("search"), "o");
  // With `--space` the own list must not be asked at all, not even as a fallback.
  EXPECT_EQ(service.count("GET", "/v1/categories"), 0u);
}

// An empty list is a success, not an error. The plain form leaves out even the table header and
// puts its note on stderr, while `--json` still prints a valid empty array for a script to parse.
TEST_F(Categories, AnEmptyListInEachForm) {
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  auto plain = run({"categories", "list"});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  auto json = run({"--json", "categories", "list"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.out, "[]\n");
}

// Every case runs signed out, where a well-formed command would end with exit 4. Getting exit 2
// instead proves that the arguments are checked before the sign-in.
TEST_F(Categories, UsageErrorsComeBeforeTheSignInCheckAndAnyRequest) {
  // `message` is the text between "Error: " and the usage hint. The cases sit on the edges of the
  // rules: a scale starting at 2, a dimension with an empty name, and weights 0 and 11 just
  // outside 1 to 10. The value is quoted back as typed, so the space in " 11" has to survive into
  // the message.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"categories", "list", "--limit", "0"}, "--limit is at least 1"},
      {{"categories", "view"}, "accepts 1 arg(s), received 0"},
      {{"categories", "create"}, "requires at least 1 arg(s), only received 0"},
      {{"categories", "create", "Films", "--scale", "2-10"},
       "a scale runs from 0 or 1 up to 2..100, such as 1-10 or 0-100, got \"2-10\""},
      {{"categories", "create", "Films", "--dimension", "=3"},
       "--dimension looks like name=weight, such as Story=3, got \"=3\""},
      {{"categories", "create", "Films", "--dimension", "Story=0"},
       "a dimension's weight is a whole number from 1 to 10, got \"0\""},
      {{"categories", "create", "Films", "--dimension", "Story= 11"},
       "a dimension's weight is a whole number from 1 to 10, got \" 11\""},
      {{"categories", "edit", "films", "--no-dimensions", "--dimension", "Story=3"},
       "give --dimension or --no-dimensions, not both"},
  };
  for (const auto& c : cases) {
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err,
              "Error: " + c.message + "\nRun `plovrin --help` or `plovrin <command> --help` for usage.\n");
  }
  // Counted once after the loop, so a request made by any of the cases fails the test.
  EXPECT_EQ(service.count(), 0u);
}

// Some of these commands name a category by name and some by id. Neither kind may start a lookup
// before the sign-in check has passed.
TEST_F(Categories, SignedOutEndsWithExitFourBeforeAnyRequest) {
  // The first element spells out its type because a nested braced list gives the loop nothing to
  // deduce an element type from. The lists after it convert to that type.
  for (std::vector<std::string> args : {std::vector<std::string>{"categories", "list"},
                                        {"categories", "view", "Films"},
                                        {"categories", "create", "Films"},
                                        {"categories", "delete", "films-k7qm2x"},
                                        {"categories", "duplicates", "films"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
    EXPECT_EQ(result.err,
              "Error: you are not signed in. Run `plovrin auth login`, or pass --token or PLOVRIN_TOKEN\n");
  }
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(Categories, ViewResolvesByNameAmongOwnCategoriesFirst) {
  ownFilms();
  service.on("GET", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": )" + std::string(filmsDetail) + "}"));
  auto result = run({"categories", "view", "films"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Only the first line of a description fits a table row, so "The plot\nand more" is shown as
  // "The plot". The Acting row ends in spaces because its weight is padded before an empty last
  // cell.
  EXPECT_EQ(result.out,
            "Films\n"
            "What I watch\n"
            "\n"
            "Rated from 1-10. 12 topics. Seen by you and your friends.\n"
            "\n"
            "DIMENSION  NAME    WEIGHT  DESCRIPTION\n"
            "d1         Story   3       The plot\n"
            "d2         Acting  2       \n");
  // The name is sent to the service as a search exactly as typed. Matching it to "Films" happens
  // on the answer.
  EXPECT_EQ(service.requests()[0].queryValue("search"), "films");
  EXPECT_EQ(service.count("GET", "/v1/spaces"), 0u) << "an own match never asks the spaces";
  // One request for the search and one for the details.
  EXPECT_EQ(service.count(), 2u);
}

// The lookup goes on in steps: the own list is empty, so the spaces are listed, then the
// categories of the one space, and the id found there is used for the details.
TEST_F(Categories, ViewFindsASpacesCategoryWhenNoOwnAnswers) {
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "book-club-c1c1c1", "name": "Book club"}]})"));
  service.on("GET", "/v1/spaces/book-club-c1c1c1/categories",
             FakeService::json(200, R"({"data": [{"id": "novels-n1n1n1", "name": "Novels"}]})"));
  service.on("GET", "/v1/categories/novels-n1n1n1",
             FakeService::json(200, R"({"data": {"id": "novels-n1n1n1", "name": "Novels", "description": "  ",
               "topicsCount": 1, "scaleMin": 0, "scaleMax": 100, "visibility": "space_members"}})"));
  auto result = run({"categories", "view", "Novels"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The description is two spaces and counts as none, so its line is left out. One topic takes the
  // singular, and without dimensions there is no table.
  EXPECT_EQ(result.out, "Novels\n\nRated from 0-100. 1 topic. Seen by the space's members.\n");
}

// Both the own categories and the spaces are empty, so the lookup runs out of places to search.
// Not found has its own exit code, 5, apart from 2 for usage and 4 for signed out.
TEST_F(Categories, ViewOfANameThatMatchesNothingExitsFive) {
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/spaces", FakeService::json(200, R"({"data": []})"));
  auto result = run({"categories", "view", "Old list"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(
      result.err,
      "Error: no category is named \"Old list\". Name it by its id (the ID column of the list) or its whole "
      "name: no match\n");
}

// The object is printed without the service's `data` wrapper, so a script reads `id` at the top
// level.
TEST_F(Categories, ViewAsJSON) {
  service.on("GET", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": )" + std::string(filmsDetail) + "}"));
  auto result = run({"--json", "categories", "view", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  auto printed = ojson::parse(result.out);
  EXPECT_EQ(printed["id"], "films-k7qm2x");
  EXPECT_EQ(printed["dimensions"].size(), 2u);
  EXPECT_EQ(service.count(), 1u) << "an id with a slug costs no lookup";
}

// Creating takes two requests: fetch the blank form, then post it back with the flags written into
// it. Keys that no flag touches must survive the round trip, nulls included.
TEST_F(Categories, CreateFillsAndSendsTheForm) {
  form("/v1/categories/create",
       R"({"name": "", "description": null, "rating_scale_min": 1, "rating_scale": 10, "dimensions": [],
           "visibility": "private", "icon": null})");
  service.on("POST", "/v1/categories", FakeService::json(201, R"({"message": "Category created.",
               "data": {"id": "films-k7qm2x", "name": "Films", "scaleMin": 1, "scaleMax": 10}})"));
  // The spaces around " Acting = 2 " and " film-strip " are there to be trimmed. "Visuals" has no
  // weight and gets 1, and a bare icon name gets the "ph-duotone ph-" prefix.
  auto result = run({"categories", "create", "Films", "--scale", "1-10", "--dimension", "Story=3",
                     "--dimension", " Acting = 2 ", "--dimension", "Visuals", "--icon", " film-strip "});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Created category Films (films-k7qm2x).\n");

  auto sent = service.last().json();
  EXPECT_EQ(sent["name"], "Films");
  EXPECT_EQ(sent["rating_scale_min"], 1);
  EXPECT_EQ(sent["rating_scale"], 10);
  // The comparison above would also hold for 10.0, since the JSON library compares whole and
  // floating numbers by value. This line makes sure a whole number was sent.
  EXPECT_TRUE(sent["rating_scale"].is_number_integer());
  EXPECT_EQ(sent["icon"], "ph-duotone ph-film-strip");
  EXPECT_EQ(sent["visibility"], "private") << "keys of flags not given go back as they came";
  EXPECT_TRUE(sent["description"].is_null());
  EXPECT_EQ(sent["dimensions"], ojson::parse(R"([
    {"description": "", "name": "Story", "weight": 3},
    {"description": "", "name": "Acting", "weight": 2},
    {"description": "", "name": "Visuals", "weight": 1}])"));
  EXPECT_EQ(service.count(), 2u);
}

// The three requests come in a fixed order: find the space, fetch the form for that space, post to
// the space's own path. The indexes below rely on it.
TEST_F(Categories, CreateInASpaceJoinsTheWordsAndPrintsTheID) {
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "book-club-c1c1c1", "name": "Book club"}]})"));
  form("/v1/categories/create", R"({"name": "", "icon": null})");
  // The name in this answer has two spaces and differs from the one sent, so the check on the sent
  // name can't be met by echoing the reply. With `-q` the id is all that is printed.
  service.on("POST", "/v1/spaces/book-club-c1c1c1/categories",
             FakeService::json(201, R"({"data": {"id": "old-books-o1o1o1", "name": "Old  books"}})"));
  auto result = run(
      {"categories", "create", "Old", "books", "--space", "book club", "-q", "--icon", "ph-bold ph-book"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "old-books-o1o1o1\n");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].queryValue("space"), "book-club-c1c1c1");
  auto sent = requests[2].json();
  EXPECT_EQ(sent["name"], "Old books");
  // An icon that already carries its style class is sent unchanged, with no prefix added.
  EXPECT_EQ(sent["icon"], "ph-bold ph-book");
}

// The `--dimension` flags describe the whole new list. "STORY=5" matches Story ignoring case and
// keeps its id, name and description while the weight goes from 1 to 5. Acting isn't named and
// drops out. Music is new, so it has no id.
TEST_F(Categories, EditKeepsDimensionsNamedAgainAndDropsTheRest) {
  form("/v1/categories/films-k7qm2x/edit",
       R"({"name": "Films", "visibility": "friends", "dimension_history_policy": "keep",
           "dimensions": [{"id": "d1", "name": "Story", "description": "The plot", "weight": 1},
                          {"id": "d2", "name": "Acting", "description": null, "weight": 2}]})");
  service.on("PUT", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": {"id": "films-k7qm2x", "name": "Films"}})"));
  auto result = run({"--json", "categories", "edit", "films-k7qm2x", "--dimension", "STORY=5", "--dimension",
                     "Music=2", "--drop-scores"});
  ASSERT_EQ(result.code, 0) << result.err;
  auto sent = service.last().json();
  EXPECT_EQ(sent["dimensions"], ojson::parse(R"([
    {"description": "The plot", "id": "d1", "name": "Story", "weight": 5},
    {"description": "", "name": "Music", "weight": 2}])"));
  // `--drop-scores` turns the "keep" of the fetched form into "remove".
  EXPECT_EQ(sent["dimension_history_policy"], "remove");
  EXPECT_EQ(sent["name"], "Films");
  auto printed = ojson::parse(result.out);
  // The reply has no message. The JSON output reports that as an empty string, and it names the
  // object `category` although the service sent it under `data`.
  EXPECT_EQ(printed["message"], "") << "no fallback: the service's message, possibly empty";
  EXPECT_EQ(printed["category"]["id"], "films-k7qm2x");
}

// Comparing the whole object catches both a lost key and an added one, such as a color the command
// has no flag for here or a default it might fill in.
TEST_F(Categories, EditWithoutFlagsSendsTheFormBackAsFetched) {
  const std::string fetched =
      R"({"color": "#c2410c", "dimensions": [{"id": "d1", "name": "Story", "weight": 1}], "name": "Films",
          "rating_scale": 10, "rating_scale_min": 1})";
  form("/v1/categories/films-k7qm2x/edit", fetched);
  // This reply holds the object under `category`, where other tests use `data`; the command has to
  // read both. The text output is its own "Saved category" line and not the service's "Saved!".
  service.on("PUT", "/v1/categories/films-k7qm2x",
             FakeService::json(
                 200, R"({"message": "Saved!", "category": {"id": "films-k7qm2x", "name": "Films"}})"));
  auto result = run({"categories", "edit", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Saved category Films (films-k7qm2x).\n");
  EXPECT_EQ(service.last().json(), ojson::parse(fetched));
}

TEST_F(Categories, EditTakesDimensionsOffAndReadsTheDescriptionFromStdin) {
  // Two adjacent raw strings that the compiler joins, so the JSON reads `"weight": 1`.
  form("/v1/categories/films-k7qm2x/edit",
       R"({"name": "Films", "description": "old", "dimensions": [{"id": "d1", "name": "Story", "weight": )"
       R"(1}]})");
  service.on("PUT", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": {"id": "films-k7qm2x", "name": "Movies"}})"));
  // The last argument of `run` is the text on stdin. Its closing "\r\n" must not reach the
  // description. One `--scale 0-100` sets two keys, `rating_scale_min` and `rating_scale`, though
  // the fetched form had neither.
  auto result = run({"categories", "edit", "films-k7qm2x", "--no-dimensions", "--description", "-", "--name",
                     "Movies", "--scale", "0-100"},
                    "What I watch\r\n");
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Saved category Movies (films-k7qm2x).\n");
  auto sent = service.last().json();
  EXPECT_EQ(sent["dimensions"], ojson::array());
  EXPECT_EQ(sent["description"], "What I watch");
  EXPECT_EQ(sent["name"], "Movies");
  EXPECT_EQ(sent["rating_scale_min"], 0);
  EXPECT_EQ(sent["rating_scale"], 100);

  // Empty stdin is still a given description: it clears the old text instead of leaving "old" in
  // place. The answers registered above serve this second run too.
  auto empty = run({"categories", "edit", "films-k7qm2x", "--description", "-"}, "");
  ASSERT_EQ(empty.code, 0) << empty.err;
  EXPECT_EQ(service.last().json()["description"], "");
}

TEST_F(Categories, DeletePrintsTheServicesMessageAndTheUndoHint) {
  // The trash item's id comes in a response header and not in the body. The undo hint is built
  // from it.
  service.on("DELETE", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"message": "Films moved to the trash."})",
                               {{"Plovrin-Trash-Item", "trash-42"}}));
  auto result = run({"categories", "delete", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Films moved to the trash.\n");
  EXPECT_EQ(result.err, "It is in the trash. Undo: plovrin trash restore trash-42\n");
  // The category was given by id, so the delete itself is the sole request.
  EXPECT_EQ(service.count(), 1u);

  auto json = run({"--json", "categories", "delete", "films-k7qm2x"});
  ASSERT_EQ(json.code, 0) << json.err;
  // Compared as exact text, which pins the two-space indent, the key order and the final line
  // break. The trash id is part of the object here, so stderr needs no hint.
  EXPECT_EQ(json.out, "{\n  \"message\": \"Films moved to the trash.\",\n  \"trashItem\": \"trash-42\"\n}\n");
  EXPECT_EQ(json.err, "");
}

// A 204 has no body and this one has no trash header, so the command supplies its own message and
// prints no undo hint.
TEST_F(Categories, DeleteFallsBackToItsOwnMessage) {
  service.on("DELETE", "/v1/categories/films-k7qm2x", FakeService::empty(204));
  auto result = run({"categories", "delete", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Category deleted.\n");
  EXPECT_EQ(result.err, "");
}

// Groups are numbered from 1 in the order they arrive, and number and reason are repeated on each
// row so that every line stands on its own. A group of a single topic is listed like the others.
TEST_F(Categories, DuplicatesListsOneRowPerTopicOfEachGroup) {
  service.on("GET", "/v1/categories/films-k7qm2x/duplicates", FakeService::json(200, R"({"data": [
               {"reason": "same title", "topics": [{"id": "dune-a1b2c3", "name": "Dune", "ratingsCount": 2},
                                                   {"id": "dune-d4e5f6", "name": "Dune", "ratingsCount": 0}]},
               {"reason": "same work", "topics": [{"id": "it-i1i1i1", "name": "It",
                "ratingsCount": 1}]}]})"));
  auto result = run({"categories", "duplicates", "films-k7qm2x"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "GROUP  BY          ID           NAME  RATINGS\n"
            "1      same title  dune-a1b2c3  Dune  2\n"
            "1      same title  dune-d4e5f6  Dune  0\n"
            "2      same work   it-i1i1i1    It    1\n");
  EXPECT_EQ(result.err, "");

  // Registering the same route again makes the later answer count. A null `data` must be treated
  // like an empty array in both output forms.
  service.on("GET", "/v1/categories/films-k7qm2x/duplicates", FakeService::json(200, R"({"data": null})"));
  auto none = run({"categories", "duplicates", "films-k7qm2x"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Nothing here.\n");
  auto json = run({"--json", "categories", "duplicates", "films-k7qm2x"});
  EXPECT_EQ(json.out, "[]\n");
}

}  // namespace
}  // namespace plovrin
