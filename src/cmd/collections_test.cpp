// The collection commands against a fake service: what they print, what they send, and what
// they must not send.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// The id has a slug and an ending, a form that the commands take as an id without asking the
// service. Tests that use it therefore need no reply for the list of collections.
constexpr const char* kFavouritesPath = "/v1/collections/favourites-f4v0r1";

// Favourites: two tiers; a topic in a tier it no longer has; two topics named Dune.
constexpr const char* kFavouritesReply = R"({
  "collection": {"id": "favourites-f4v0r1", "name": "Favourites", "topicsCount": 4, "isSmart": false,
    "visibility": "friends", "description": "The best of them", "sortModeValue": "manual",
    "tiers": [{"key": "s", "label": "Superb", "color": "#c2410c"}, {"key": "S", "label": "Big S",
      "color": ""}]},
  "topics": [
    {"id": "arrival-a1a1a1", "name": "Arrival", "categoryId": "films-k7qm2x", "categoryName": "Films",
     "rating": 8.5, "scaleMin": 1, "scaleMax": 10, "tierKey": "s"},
    {"id": "hades-h2h2h2", "name": "Hades", "categoryId": "games-g3g3g3", "rating": 91, "scaleMin": 0,
     "scaleMax": 100, "tierKey": "gone"},
    {"id": "dune-d3d3d3", "name": "Dune", "categoryId": "films-k7qm2x", "rating": null, "scaleMin": 1,
     "scaleMax": 10, "status": "", "tierKey": ""},
    {"id": "dune-b4b4b4", "name": "Dune", "categoryId": "books-b5b5b5", "rating": 4, "scaleMin": 1,
     "scaleMax": 5, "tierKey": "S"}]})";

// Adds canned replies for collections to the common fixture. Nothing is registered by default: a
// test calls the helpers for the routes it needs, then runs a command and looks at its output and
// at the recorded requests.
struct Collections : CommandTest {
  void favourites() { service.on("GET", kFavouritesPath, FakeService::json(200, kFavouritesReply)); }
  // Wraps the text in {"form": ...}, as the service does. formJSON is pasted in unparsed and must
  // be valid JSON by itself.
  void form(const std::string& path, const std::string& formJSON) {
    service.on("GET", path, FakeService::json(200, R"({"form": )" + formJSON + "}"));
  }
  // Saving answers with the collection as the service stored it.
  void saves(const std::string& method, const std::string& path) {
    // The answer is the same whatever was sent, so printed names and ids come from here, and what
    // the command really sent has to be checked through bodyOf.
    service.on(method, path, FakeService::json(201, R"({"message": "", "data": {"id": "my-list-m1m1m1",
      "name": "My list of films", "topicsCount": 0, "isSmart": true, "visibility": "private"}})"));
  }
};

// Two pages of one collection each, so a table with both rows proves that --all asked for the
// second page.
TEST_F(Collections, ListPrintsKindsAndFollowsPages) {
  service.on("GET", "/v1/collections", [](const RecordedRequest& request) {
    // Anything but page=2 gets the first page, including a request without a page number.
    bool second = request.queryValue("page") == "2";
    nlohmann::ordered_json body = {
        {"data",
         {second ? nlohmann::ordered_json{{"id", "up-next-u1u1u1"},
                                          {"name", "Up next"},
                                          {"topicsCount", 1},
                                          {"isSmart", true},
                                          {"visibility", "private"}}
                 : nlohmann::ordered_json{{"id", "favourites-f4v0r1"},
                                          {"name", "Favourites"},
                                          {"topicsCount", 12},
                                          {"isSmart", false},
                                          {"visibility", "friends"}}}},
        {"pagination", {{"currentPage", second ? 2 : 1}, {"lastPage", 2}, {"total", 2}}}};
    return FakeService::json(200, body.dump());
  });
  // -s is the search flag. It goes along with the sort and direction to check that the list flags
  // reach the query.
  auto all = run({"collections", "list", "--all", "--sort", "topics", "--direction", "desc", "-s", "e"});
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out,
            "ID                 NAME        TOPICS  KIND         VISIBILITY\n"
            "favourites-f4v0r1  Favourites  12      hand-picked  friends\n"
            "up-next-u1u1u1     Up next     1       smart        private\n");
  // The page line goes to stderr, which keeps stdout clean for a pipe. After --all it speaks of
  // the last page read.
  EXPECT_EQ(all.err, "Page 2 of 2 (2 in all).\n");
  // The first request is enough here, since the query is the same on each page but for its number.
  auto first = service.requests()[0];
  EXPECT_EQ(first.queryValue("sort"), "topics");
  EXPECT_EQ(first.queryValue("direction"), "desc");
  EXPECT_EQ(first.queryValue("search"), "e");

  // Without --all the first page is the end of it, so one id is printed, and -q also drops the
  // page line.
  auto ids = run({"collections", "list", "-q"});
  EXPECT_EQ(ids.out, "favourites-f4v0r1\n");
  EXPECT_EQ(ids.err, "");
}

// A space can be given by name or by id; both must lead to the space's own list, and an empty list
// is a success.
TEST_F(Collections, ListOfASpaceAndAnEmptyList) {
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "film-club-c1c1c1", "name": "Film Club"}]})"));
  // The reply has no pagination block, which must not be an error either.
  service.on("GET", "/v1/spaces/film-club-c1c1c1/collections", FakeService::json(200, R"({"data": []})"));
  // "Film Club" is turned into an id through the list of spaces.
  auto plain = run({"collections", "list", "--space", "Film Club"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  // JSON output stays a valid array when there is nothing to show, without the words that the
  // plain form prints.
  auto json = run({"--json", "collections", "list", "--space", "film-club-c1c1c1"});
  EXPECT_EQ(json.out, "[]\n");
  // With --space given, the user's own collections must not be asked for.
  EXPECT_EQ(service.count("GET", "/v1/collections"), 0u);
}

TEST_F(Collections, ViewShowsTopicsInOrderWithScoresAndTiers) {
  favourites();
  auto result = run({"collections", "view", "favourites-f4v0r1"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The bars follow the scale: 8.5/10 has eight full squares, a half and an empty one, 91/100 nine
  // full and one empty, and 4.0/5 four of five. The tiers show the cases of tierOf: "s" and "S"
  // give different labels, "gone" has no tier and is shown as it is, and an empty key leaves the
  // cell blank, with the padding after "not rated" still there.
  EXPECT_EQ(result.out,
            "Favourites\n"
            "The best of them\n"
            "\n"
            "CATEGORY      ID              NAME     SCORE              TIER\n"
            "films-k7qm2x  arrival-a1a1a1  Arrival  "
            "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25e7\u25a1 8.5/10  Superb\n"
            "games-g3g3g3  hades-h2h2h2    Hades    "
            "\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a1 91/100  gone\n"
            "films-k7qm2x  dune-d3d3d3     Dune     not rated          \n"
            "books-b5b5b5  dune-b4b4b4     Dune     \u25a0\u25a0\u25a0\u25a0\u25a1 4.0/5        Big S\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(service.count(), 1u) << "an id with a slug is not looked up";

  // The ids come in the collection's order and without the heading, so the output can be fed to
  // `order` with "-".
  auto ids = run({"collections", "view", "favourites-f4v0r1", "-q"});
  EXPECT_EQ(ids.out, "arrival-a1a1a1\nhades-h2h2h2\ndune-d3d3d3\ndune-b4b4b4\n");
}

// Here the collection sits under "data" with its topics inside, whereas the Favourites reply has
// "collection" and "topics" side by side. Both shapes must be read.
TEST_F(Collections, ViewInJSONLeavesOutWhatIsEmpty) {
  service.on("GET", kFavouritesPath, FakeService::json(200, R"({"data": {"id": "favourites-f4v0r1",
    "name": "Favourites", "topicsCount": 1, "isSmart": false, "visibility": "friends", "description": "",
    "tiers": [], "topics": [{"id": "dune-d3d3d3", "name": "Dune", "categoryId": "films-k7qm2x",
    "categoryName": "Films", "rating": null, "scaleMin": 1, "scaleMax": 10, "status": "",
      "tierKey": ""}]}})"));
  auto result = run({"--json", "collections", "view", "favourites-f4v0r1"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Compared as exact text, so the order of keys and the last newline count too. The empty
  // description, tiers, status and tierKey are gone, but "rating": null and "isSmart": false stay,
  // because they say something.
  EXPECT_EQ(result.out, R"({
  "id": "favourites-f4v0r1",
  "name": "Favourites",
  "topicsCount": 1,
  "isSmart": false,
  "visibility": "friends",
  "topics": [
    {
      "id": "dune-d3d3d3",
      "name": "Dune",
      "categoryId": "films-k7qm2x",
      "categoryName": "Films",
      "rating": null,
      "scaleMin": 1,
      "scaleMax": 10
    }
  ]
}
)");
}

// The service may send null instead of an empty list of topics; this must read as no topics.
TEST_F(Collections, AnEmptyCollectionSaysSoAfterItsName) {
  service.on("GET", kFavouritesPath, FakeService::json(200, R"({"collection": {"id": "favourites-f4v0r1",
    "name": "Favourites"}, "topics": null})"));
  auto plain = run({"collections", "view", "favourites-f4v0r1"});
  EXPECT_EQ(plain.code, 0);
  // The heading has a name and an empty line, as there is no description, and no table header
  // follows it.
  EXPECT_EQ(plain.out, "Favourites\n\n");
  EXPECT_EQ(plain.err, "Nothing here.\n");
  auto json = run({"--json", "collections", "view", "favourites-f4v0r1"});
  // JSON keeps the "topics" key, so a script can loop over it without checking first.
  EXPECT_NE(json.out.find("\"topics\": []"), std::string::npos) << json.out;
}

// Two groups of commands run signed out. Those with a mistake that can be seen locally must report
// it, with exit 2; those without one must stop at the missing sign-in, with exit 4. Neither group
// may reach the service.
TEST_F(Collections, ChecksThatNeedNoServiceComeFirst) {
  const struct {
    std::vector<std::string> args;
    // The text between "Error: " and the usage hint.
    std::string message;
  } cases[] = {
      {{"collections", "view"}, "accepts 1 arg(s), received 0"},
      {{"collections", "add", "Favourites", "films"}, "accepts 3 arg(s), received 2"},
      {{"collections", "order", "Favourites"}, "requires at least 2 arg(s), only received 1"},
      {{"collections", "list", "--limit", "0"}, "--limit is at least 1"},
      {{"collections", "create", "x", "--smart", "--min-score", "8", "--status", "Planned"},
       "--status is one of dropped, finished, in_progress, paused, planned, got \"Planned\""},
      {{"collections", "edit", "x", "--rated", "yes"}, "--rated is one of any, rated, unrated, got \"yes\""},
      {{"collections", "edit", "x", "--smart", "--hand-picked"}, "give --smart or --hand-picked, not both"},
      {{"collections", "stray"}, "unknown command \"stray\" for \"plovrin collections\""},
  };
  // Being signed out is what proves the order of the checks: had the sign-in been checked first,
  // these would end with exit 4.
  for (const auto& c : cases) {
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // The first entry spells out its type so that the compiler can deduce the list's element type;
  // the others can then be plain braces. "--kind anything" belongs in this group because kinds are
  // not checked locally, unlike statuses.
  for (std::vector<std::string> args : {std::vector<std::string>{"collections", "list"},
                                        {"collections", "view", "Favourites"},
                                        {"collections", "create", "Favourites", "--kind", "anything"},
                                        {"collections", "delete", "Favourites"},
                                        {"collections", "order", "Favourites", "a"}}) {
    auto result = signedOut(args);
    EXPECT_EQ(result.code, 4) << args[1];
  }
  // Covers both loops.
  EXPECT_EQ(service.count(), 0u);
}

// Follows one form from the service and back: the flags given are changed or added, the rest
// returns untouched.
TEST_F(Collections, CreateJoinsTheWordsAndSendsTheFormBack) {
  // "extra" stands for a key this program doesn't know. It has to come back with its value, or
  // saving would lose what the service put there.
  form("/v1/collections/create",
       R"({"name": "", "description": "", "visibility": "private", "is_smart": false, "rules": {},
        "extra": 7})");
  saves("POST", "/v1/collections");
  // "--description -" takes the text from stdin, and its final newline is not sent. "--color" is
  // given as empty on purpose: an empty value that was given still counts as given.
  auto result = run({"collections", "create", "My", "list", "of", "films", "--visibility", "friends",
                     "--description", "-", "--color", "", "--layout", "tiers"},
                    "Films I keep\n");
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Created collection My list of films (my-list-m1m1m1).\n");
  // Outside a space the form is asked for without any query.
  EXPECT_EQ(service.requests()[0].rawQuery, "");
  // color and layout were not in the form and are added; is_smart, rules and extra are as they
  // came.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"name": "My list of films", "description": "Films I keep",
    "visibility": "friends", "color": "", "layout": "tiers", "is_smart": false, "rules": {}, "extra": 7})"));

  // The same name as one quoted argument; -q then prints the new id instead of the sentence.
  auto quiet = run({"collections", "create", "My list of films", "-q"});
  EXPECT_EQ(quiet.out, "my-list-m1m1m1\n");
  auto json = run({"--json", "collections", "create", "My list of films"});
  // The empty message is kept as it came, and "topics" is an empty list although the reply had no
  // such key.
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "", "collection": {"id": "my-list-m1m1m1",
    "name": "My list of films", "topicsCount": 0, "isSmart": true, "visibility": "private",
      "topics": []}})"));
}

// A space changes three things: the query of the form request, the space_id in the body and the
// path the form is posted to.
TEST_F(Collections, CreateInASpaceAsksForItsForm) {
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "film-club-c1c1c1", "name": "Film Club"}]})"));
  // The form has no space_id, so the one in the body can only have come from the command.
  form("/v1/collections/create", R"({"name": ""})");
  saves("POST", "/v1/spaces/film-club-c1c1c1/collections");
  auto result = run({"collections", "create", "Club canon", "--space", "Film Club"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(service.requests("GET", "/v1/collections/create")[0].queryValue("space"), "film-club-c1c1c1");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"name": "Club canon", "space_id": "film-club-c1c1c1"})"));
}

// Tells a flag that was given apart from a value that is zero or empty. Zero scores, year 0 and an
// empty kind must be sent when given, and must be absent when not.
TEST_F(Collections, RulesGivenAreSentAsGivenEvenWhenZeroOrEmpty) {
  // Answers by search text, so the two --category flags get two different ids. The second name
  // contains a comma and shows that a flag's value is not split at commas.
  service.on("GET", "/v1/categories", [](const RecordedRequest& request) {
    return FakeService::json(200, request.queryValue("search") == "films"
                                      ? R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"
                                      : R"({"data": [{"id": "sci-fi-x1x1x1", "name": "Sci-fi, old"}]})");
  });
  // The rules are null, so the command has to make an object before it can put a rule in.
  form("/v1/collections/create", R"({"name": "", "is_smart": false, "rules": null})");
  saves("POST", "/v1/collections");
  auto result = run({"collections",
                     "create",
                     "Best",
                     "--smart",
                     "--category",
                     "films",
                     "--category",
                     "Sci-fi, old",
                     "--status",
                     "finished",
                     "--status",
                     "in_progress",
                     "--kind",
                     "",
                     "--min-score",
                     "0",
                     "--max-score",
                     "9.5",
                     "--rated",
                     "rated",
                     "--year",
                     "2026",
                     "--finished-year",
                     "0",
                     "--max-topics",
                     "10",
                     "--sort-rules",
                     "whatever"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Some flags have other names in the form: --year becomes experienced_year, --max-topics becomes
  // limit and --sort-rules becomes sort. "whatever" passes because the sort of the rules is left
  // for the service to judge.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"name": "Best", "is_smart": true, "rules": {
    "category_ids": ["films-k7qm2x", "sci-fi-x1x1x1"], "statuses": ["finished", "in_progress"], "kinds": [""],
    "min_score": 0, "max_score": 9.5, "rated": "rated", "experienced_year": 2026, "finished_year": 0,
    "limit": 10, "sort": "whatever"}})"));

  // The counterpart with a single rule: nothing else may appear under "rules", not even as zero.
  auto few = run({"collections", "create", "Best", "--smart", "--min-score", "8"});
  ASSERT_EQ(few.code, 0) << few.err;
  EXPECT_EQ(bodyOf(service.last()),
            jsonText(R"({"name": "Best", "is_smart": true, "rules": {"min_score": 8}})"));
}

// The form belongs to a hand-picked collection that still has rules stored, so the test can see
// both the refusal and which old rules survive an edit.
TEST_F(Collections, EditKeepsTheRulesNotGivenAndRefusesRulesOnAHandPickedOne) {
  form("/v1/collections/favourites-f4v0r1/edit",
       R"({"name": "Favourites", "is_smart": false, "rules": {"min_score": 5,
        "statuses": ["planned"], "x": 1}})");
  // Can't be refused before the form is read, because whether the collection is smart is known
  // only from there.
  auto refused = run({"collections", "edit", "favourites-f4v0r1", "--min-score", "8"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "Error: rules are for a smart collection; add --smart\n" + kUsageHint);
  // Asking for hand-picked in the same command doesn't make the rule acceptable.
  auto handPicked = run({"collections", "edit", "favourites-f4v0r1", "--hand-picked", "--min-score", "8"});
  EXPECT_EQ(handPicked.code, 2);
  EXPECT_EQ(service.count("PUT", kFavouritesPath), 0u) << "nothing is saved after a refusal";

  // Registered after the refusals, as those must not get as far as saving.
  service.on("PUT", kFavouritesPath, FakeService::json(200, R"({"message": "Collection saved.",
    "data": {"id": "favourites-f4v0r1", "name": "Favourites", "isSmart": true}})"));
  auto smart =
      run({"collections", "edit", "favourites-f4v0r1", "--smart", "--min-score", "8", "--year", "2025"});
  ASSERT_EQ(smart.code, 0) << smart.err;
  EXPECT_EQ(smart.out, "Saved collection Favourites (favourites-f4v0r1).\n");
  // min_score goes from 5 to 8 and experienced_year is added, while statuses and the unknown "x"
  // stay as the form had them.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"name": "Favourites", "is_smart": true,
    "rules": {"min_score": 8, "statuses": ["planned"], "x": 1, "experienced_year": 2025}})"));

  // The form is fetched again for this edit, and the fake service still gives the original, so
  // min_score is back at 5. Going to hand-picked keeps the rules in the form.
  auto renamed = run({"collections", "edit", "favourites-f4v0r1", "--name", "Loved", "--sort", "rating_desc",
                      "--hand-picked"});
  ASSERT_EQ(renamed.code, 0) << renamed.err;
  EXPECT_EQ(bodyOf(service.last()),
            jsonText(R"({"name": "Loved", "sort_mode": "rating_desc", "is_smart": false,
    "rules": {"min_score": 5, "statuses": ["planned"], "x": 1}})"));
}

// The replies differ in two ways, so one test covers both: the first has a trash header and no
// message, the second a message and no header.
TEST_F(Collections, DeleteMovesItToTheTrash) {
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "up-next-u1u1u1", "name": "Up next"}]})"));
  service.onSequence("DELETE", "/v1/collections/up-next-u1u1u1",
                     {FakeService::json(200, "{}", {{"Plovrin-Trash-Item", "trash-c9"}}),
                      FakeService::json(200, R"({"message": "Moved to the trash."})")});
  auto result = run({"collections", "delete", "Up next"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The fallback text, since the body was an empty object.
  EXPECT_EQ(result.out, "Collection deleted.\n");
  // The id comes from the Plovrin-Trash-Item header. The hint goes to stderr, apart from the
  // result.
  EXPECT_EQ(result.err, "It is in the trash. Undo: plovrin trash restore trash-c9\n");
  auto again = run({"collections", "delete", "up-next-u1u1u1"});
  EXPECT_EQ(again.out, "Moved to the trash.\n");
  // Without the header there is nothing to restore by, so no hint is printed.
  EXPECT_EQ(again.err, "");
}

// Goes through the whole chain of lookups by name: the collection, the category, the topic within
// the category, and then the topic's full record.
TEST_F(Collections, AddNamesTheTopicByItsCategoryAndItself) {
  service.on("GET", "/v1/collections",
             FakeService::json(200, R"({"data": [{"id": "favourites-f4v0r1", "name": "Favourites"}]})"));
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, R"({"data": [{"id": "arrival-a1a1a1", "name": "Arrival"}]})"));
  // The record that addToCollection reads before adding; its id is the one sent as topic_id.
  service.on("GET", "/v1/categories/films-k7qm2x/topics/arrival-a1a1a1",
             FakeService::json(200, R"({"data": {"id": "arrival-a1a1a1", "name": "Arrival",
               "categoryId": "films-k7qm2x", "scaleMin": 1, "scaleMax": 10}})"));
  // A reply that holds no message is no failure.
  service.on("POST", "/v1/collections/favourites-f4v0r1/topics", FakeService::json(200, "[1]"));
  auto result = run({"collections", "add", "favourites", "films", "arrival"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The collection appears in lower case, as typed, and the topic under the name from its record.
  EXPECT_EQ(result.out, "Arrival is in favourites.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"topic_id": "arrival-a1a1a1"})"));

  // Takes the place of the earlier reply for this route, this time with a message to pass on.
  service.on("POST", "/v1/collections/favourites-f4v0r1/topics",
             FakeService::json(200, R"({"message": "Added."})"));
  auto json = run({"--json", "collections", "add", "favourites-f4v0r1", "films-k7qm2x", "arrival-a1a1a1"});
  ASSERT_EQ(json.code, 0) << json.err;
  // Parsed rather than compared as text, since just the message and the topic's id matter here.
  auto printed = nlohmann::json::parse(json.out);
  EXPECT_EQ(printed["message"], "Added.");
  EXPECT_EQ(printed["topic"]["id"], "arrival-a1a1a1");
}

// One topic is removed by name, then two names that don't lead to a single topic are refused.
TEST_F(Collections, RemoveFindsTheTopicWithinTheCollection) {
  favourites();
  service.on("DELETE", "/v1/collections/favourites-f4v0r1/topics/hades-h2h2h2", FakeService::empty());
  // Upper case on purpose: names match regardless of case. The reply to the DELETE is empty, which
  // leads to the fallback text.
  auto byName = run({"collections", "remove", "favourites-f4v0r1", "HADES"});
  ASSERT_EQ(byName.code, 0) << byName.err;
  EXPECT_EQ(byName.out, "Collection updated.\n");

  // Both topics named Dune match, so the command must not choose. It lists their ids in the
  // collection's order.
  auto twice = run({"collections", "remove", "favourites-f4v0r1", "dune"});
  EXPECT_EQ(twice.code, 2);
  EXPECT_EQ(
      twice.err,
      "Error: 2 topics in Favourites are named \"dune\"; name one by its id: dune-d3d3d3, dune-b4b4b4\n" +
          kUsageHint);
  auto none = run({"collections", "remove", "favourites-f4v0r1", "Solaris"});
  EXPECT_EQ(none.code, 5);
  // rfind from position 0 gives 0 only if the text begins with this, so the rest of the message is
  // left open.
  EXPECT_EQ(none.err.rfind("Error: no topic in Favourites is named \"Solaris\". Name it by its id", 0), 0u)
      << none.err;
  // The one request comes from the first run.
  EXPECT_EQ(service.count("DELETE", "/v1/collections/favourites-f4v0r1/topics/hades-h2h2h2"), 1u);
}

// Each case runs `order` and compares the list of ids sent, which must hold all four topics
// however few were given.
TEST_F(Collections, OrderPutsTheGivenFirstAndKeepsTheRest) {
  favourites();
  service.on("PUT", "/v1/collections/favourites-f4v0r1/topics/order", FakeService::json(200, "{}"));
  const struct {
    std::vector<std::string> topics;
    // Empty unless the topics are given as "-".
    std::string stdinText;
    // The expected ids as JSON text, pasted into the body below.
    std::string sent;
  } cases[] = {
      {{"hades-h2h2h2", "Arrival"},
       "",
       R"(["hades-h2h2h2", "arrival-a1a1a1", "dune-d3d3d3", "dune-b4b4b4"])"},
      {{"hades", "hades-h2h2h2", "arrival"},
       "",
       R"(["hades-h2h2h2", "arrival-a1a1a1", "dune-d3d3d3", "dune-b4b4b4"])"},
      // What `view -q` prints, unchanged and reversed.
      {{"-"},
       "arrival-a1a1a1\nhades-h2h2h2\ndune-d3d3d3\ndune-b4b4b4\n",
       R"(["arrival-a1a1a1", "hades-h2h2h2", "dune-d3d3d3", "dune-b4b4b4"])"},
      {{"-"},
       "dune-b4b4b4\ndune-d3d3d3\nhades-h2h2h2\narrival-a1a1a1\n",
       R"(["dune-b4b4b4", "dune-d3d3d3", "hades-h2h2h2", "arrival-a1a1a1"])"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"collections", "order", "favourites-f4v0r1"};
    args.insert(args.end(), c.topics.begin(), c.topics.end());
    auto result = run(args, c.stdinText);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Order saved.\n");
    // The service gets the whole order under topic_ids, not just the topics that were moved.
    EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"topic_ids": )" + c.sent + "}")) << c.sent;
  }
  // With one topic given, dune-b4b4b4 moves from last to first and the other three keep their
  // order. JSON shows the full order under "order".
  auto json = run({"--json", "collections", "order", "favourites-f4v0r1", "dune-b4b4b4"});
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "Order saved.",
    "order": ["dune-b4b4b4", "arrival-a1a1a1", "hades-h2h2h2", "dune-d3d3d3"]})"));
}

// The first line can be resolved and the second can't, which shows that no partial order is sent.
// The names come from stdin, so lines there go through the same matching as arguments.
TEST_F(Collections, OrderWithAnAmbiguousNameSendsNothing) {
  favourites();
  auto result = run({"collections", "order", "favourites-f4v0r1", "-"}, "arrival\nDune\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(
      result.err,
      "Error: 2 topics in Favourites are named \"Dune\"; name one by its id: dune-d3d3d3, dune-b4b4b4\n" +
          kUsageHint);
  EXPECT_EQ(service.count("PUT", "/v1/collections/favourites-f4v0r1/topics/order"), 0u);
}

// Not found ends with exit 5, as for a name that matches nothing, while a refusal by the service
// ends with exit 1. Full ids are used, so the errors come from the requests themselves and not
// from a lookup.
TEST_F(Collections, ServiceRefusalsKeepTheirExitCodes) {
  service.on("GET", kFavouritesPath, FakeService::json(404, R"({"message": "No such collection."})"));
  service.on("DELETE", "/v1/collections/up-next-u1u1u1",
             FakeService::json(403, R"({"message": "Not yours."})"));
  auto missing = run({"collections", "view", "favourites-f4v0r1"});
  EXPECT_EQ(missing.code, 5);
  auto refused = run({"collections", "delete", "up-next-u1u1u1"});
  EXPECT_EQ(refused.code, 1);
  // The service's own message is shown, and without the usage hint, since the command line was not
  // at fault.
  EXPECT_EQ(refused.err, "Error: Not yours.\n");
}

}  // namespace
}  // namespace plovrin
