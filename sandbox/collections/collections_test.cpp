// Collections over HTTP: hand-picked and smart ones, the rules that fill them (scores out of 10
// on every scale, years, limits and their order), taking topics out and putting them in order,
// tiers, the form's judgements, who may see and change what, and the trash.
#include <gtest/gtest.h>

#include <filesystem>

#include "sandbox/store/database.h"
#include "sandbox/store/schema.h"
#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Creates a collection the way the program does: fetches the create form, sets the given keys
// and sends the whole form back. The reply's "data".
JSON createCollection(TestSandbox& sandbox, const JSON& changes, const std::string& space = "") {
  Answer form = sandbox.get("/v1/collections/create" + (space.empty() ? "" : "?space=" + space));
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions only work in functions that
  // return void. After a failure the helper goes on and returns whatever the reply held.
  EXPECT_EQ(form.status, 200) << form.text;
  JSON filled = form.body["form"];
  // Whole keys are replaced, not merged: a given "rules" takes the place of the form's rules
  // object, and keys not given keep the form's defaults.
  for (const auto& [key, value] : changes.items()) filled[key] = value;
  Answer saved =
      sandbox.post(space.empty() ? "/v1/collections" : "/v1/spaces/" + space + "/collections", filled);
  EXPECT_EQ(saved.status, 201) << saved.text;
  return saved.body["data"];
}

// The names of a collection's topics in its order.
std::vector<std::string> namesIn(TestSandbox& sandbox, const std::string& collection) {
  // The topics stand beside "collection" in this reply, while the reply to a save has them inside
  // "data".
  Answer view = sandbox.get("/v1/collections/" + collection);
  EXPECT_EQ(view.status, 200) << view.text;
  std::vector<std::string> names;
  for (const auto& topic : view.body["topics"]) names.push_back(topic["name"]);
  return names;
}

// The tier key of each topic that has one, by name.
std::map<std::string, std::string> tierOfEach(TestSandbox& sandbox, const std::string& collection) {
  std::map<std::string, std::string> tiers;
  // Copied into a variable first, because the reply is a temporary: looping straight over a part
  // of it could leave the loop reading a destroyed object.
  JSON topics = sandbox.get("/v1/collections/" + collection).body["topics"];
  for (const auto& topic : topics) {
    if (topic.contains("tierKey")) tiers[topic["name"]] = topic["tierKey"];
  }
  return tiers;
}

using Names = std::vector<std::string>;

// A JSON list of texts, also of one: a braced list of one text would read as the text itself.
JSON words(std::initializer_list<std::string> items) {
  JSON list = JSON::array();
  for (const auto& item : items) list.push_back(item);
  return list;
}

// An empty label or color leaves its key out altogether, which is not the same as sending an empty
// text: the tier tests count on a left-out color being kept from before.
JSON tier(const std::string& key, const std::string& label = "", const std::string& color = "") {
  JSON json{{"key", key}};
  if (!label.empty()) json["label"] = label;
  if (!color.empty()) json["color"] = color;
  return json;
}

// The tier key is JSON so that a test can pass nullptr for "in no tier". A null sorting is left
// out of the request.
JSON assignment(const std::string& topic, const JSON& tierKey, const JSON& sorting = nullptr) {
  JSON json{{"topic_id", topic}, {"tier_key", tierKey}};
  if (!sorting.is_null()) json["tier_sorting"] = sorting;
  return json;
}

// A library over three scales: Films 1-10, Games 0-100, Books 1-5. Out of 10, Arrival's 9.5 is
// 9.5, Piranesi's 4.5 9, Hades' 85 8.5, Aftersun's 6 6 and Middlemarch's 2 4; Dune and Elden Ring
// are unrated.
class Collections : public ::testing::Test {
 public:
  // Signing in comes first, since the calls after it act for the signed-in user. The order in
  // which topics are made matters too: rules without a sort are expected to give them back in this
  // order.
  void SetUp() override {
    sandbox.signIn();
    // Films names no scale and gets the default 1 to 10. Books gives only the top, 5, and starts
    // at 1 as well, while Games sets both ends.
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    games = createCategory(
        sandbox, {{"name", "Games"}, {"kind", "game"}, {"rating_scale_min", 0}, {"rating_scale", 100}})["id"];
    books = createCategory(sandbox, {{"name", "Books"}, {"kind", "book"}, {"rating_scale", 5}})["id"];
    // The days are spread so that year rules tell topics apart: 2025 for Arrival, Hades and
    // Middlemarch, 2024 for Aftersun, 2023 for Piranesi. Moving one changes the expected lists of
    // several tests.
    arrival = rated(films, "Arrival", 9.5, "2025-03-01", "finished");
    dune = addTopic(sandbox, films, {{"name", "Dune"}, {"status", "planned"}})["id"];
    aftersun = rated(films, "Aftersun", 6, "2024-06-01");
    hades = rated(games, "Hades", 85, "2025-08-01");
    eldenRing = addTopic(sandbox, games, {{"name", "Elden Ring"}, {"status", "in_progress"}})["id"];
    piranesi = rated(books, "Piranesi", 4.5, "2023-01-01");
    middlemarch = rated(books, "Middlemarch", 2, "2025-02-01", "dropped");
  }

  // Adds a topic and rates it in the same request, on its category's own scale, and returns its
  // id. Without a status the key is left out, so the server decides.
  std::string rated(const std::string& category, const std::string& name, double score,
                    const std::string& day, const std::string& status = "") {
    JSON body{{"name", name}, {"rate_now", true}, {"overall_score", score}, {"experienced_at", day}};
    if (!status.empty()) body["status"] = status;
    return addTopic(sandbox, category, body)["id"];
  }

  // Goes through the create form and returns the saved detail, so a caller can read the count from
  // it without another request.
  JSON smart(const JSON& rules, const JSON& more = JSON::object()) {
    JSON changes{{"name", "Smart"}, {"is_smart", true}, {"rules", rules}};
    for (const auto& [key, value] : more.items()) changes[key] = value;
    return createCollection(sandbox, changes);
  }

  // Adds the topics one request at a time, so the order of the list becomes the order of the
  // collection. A topic listed twice would fail here, since a repeat answers 200 and not 201.
  std::string handPicked(const std::vector<std::string>& topics) {
    std::string id = createCollection(sandbox, {{"name", "Picked"}})["id"];
    for (const auto& topic : topics) {
      EXPECT_EQ(sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", topic}}).status, 201);
    }
    return id;
  }

  // GoogleTest builds a new fixture for each test, so each has a sandbox of its own and
  // collections left over from one test do not reach the next.
  TestSandbox sandbox;
  std::string films, games, books;
  std::string arrival, dune, aftersun, hades, eldenRing, piranesi, middlemarch;
};

TEST_F(Collections, AHandPickedCollectionHoldsWhatIsPutInInThatOrder) {
  Answer form = sandbox.get("/v1/collections/create");
  // Compares the whole form, so a key added to it or a changed default fails here. There is no
  // "space_id", as no space was asked for.
  EXPECT_EQ(form.body["form"], JSON({{"name", ""},
                                     {"description", nullptr},
                                     {"color", nullptr},
                                     {"visibility", "private"},
                                     {"sort_mode", "manual"},
                                     {"layout", "list"},
                                     {"is_smart", false},
                                     {"rules", JSON::object()}}));
  // The padded name checks that it is trimmed, and the unknown key that the form passes over what
  // it does not know instead of refusing it.
  JSON created = createCollection(sandbox, {{"name", "  Favourites "},
                                            {"description", "The best."},
                                            {"color", "#C2410C"},
                                            {"visibility", "friends"},
                                            {"an_unknown_key", JSON::array({1, 2})}});
  EXPECT_EQ(created["name"], "Favourites");
  EXPECT_EQ(created["topicsCount"], 0);
  EXPECT_EQ(created["isSmart"], false);
  EXPECT_EQ(created["visibility"], "friends");
  EXPECT_EQ(created["description"], "The best.");
  EXPECT_EQ(created["sortModeValue"], "manual");
  EXPECT_EQ(created["defaultView"], "list");
  EXPECT_EQ(created["tiers"], JSON::array());
  EXPECT_EQ(created["topics"], JSON::array());
  std::string id = created["id"];

  // Added in another order than the library's, so that the view can only match if it follows the
  // order of adding.
  for (const auto& topic : {piranesi, arrival, hades}) {
    Answer added = sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", topic}});
    EXPECT_EQ(added.status, 201) << added.text;
  }
  // A repeat is no error: it answers 200 with a message, and the count below stays at 3.
  Answer again = sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", arrival}});
  EXPECT_EQ(again.status, 200);
  EXPECT_NE(again.body["message"].get<std::string>().find("already"), std::string::npos) << again.text;

  Answer view = sandbox.get("/v1/collections/" + id);
  ASSERT_EQ(view.status, 200) << view.text;
  EXPECT_EQ(view.body["collection"]["topicsCount"], 3);
  EXPECT_FALSE(view.body["collection"].contains("topics"));  // beside the collection, not in it
  ASSERT_EQ(view.body["topics"].size(), 3u);
  // An exact comparison, so it also shows that a topic outside the tiers carries no tier keys.
  EXPECT_EQ(view.body["topics"][1], JSON({{"id", arrival},
                                          {"name", "Arrival"},
                                          {"categoryId", films},
                                          {"categoryName", "Films"},
                                          {"rating", 9.5},
                                          {"scaleMin", 1},
                                          {"scaleMax", 10},
                                          {"status", "finished"}}));
  EXPECT_EQ(namesIn(sandbox, id), Names({"Piranesi", "Arrival", "Hades"}));
  // The list counts topics by a different call than the view does, so both are checked here and
  // again after the deletion.
  EXPECT_EQ(sandbox.get("/v1/collections").body["data"][0]["topicsCount"], 3);

  // A deleted topic leaves the collection, in the view and in the count.
  ASSERT_EQ(sandbox.del(topicPath(books, piranesi)).status, 200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival", "Hades"}));
  EXPECT_EQ(sandbox.get("/v1/collections").body["data"][0]["topicsCount"], 2);

  // The form for editing gives back the saved values and not the defaults of a new one.
  Answer edited = sandbox.get("/v1/collections/" + id + "/edit");
  EXPECT_EQ(edited.body["form"]["color"], "#C2410C");
  EXPECT_EQ(edited.body["form"]["visibility"], "friends");
}

TEST_F(Collections, EachRuleFamilyFillsASmartCollectionFromTheLibrary) {
  // Values within one family are alternatives, and families narrow each other: films or books, and
  // unrated, leaves only Dune. Score bounds take no unrated topic, so Dune and Elden Ring are
  // missing even under max_score 6. Expected names stand in library order.
  struct Case {
    JSON rules;
    Names expected;
  } cases[] = {
      {JSON::object(), {"Arrival", "Dune", "Aftersun", "Hades", "Elden Ring", "Piranesi", "Middlemarch"}},
      {{{"category_ids", words({films})}}, {"Arrival", "Dune", "Aftersun"}},
      {{{"category_ids", words({films, books})}, {"rated", "unrated"}}, {"Dune"}},
      {{{"statuses", words({"planned", "in_progress"})}}, {"Dune", "Elden Ring"}},
      {{{"statuses", words({"dropped"})}}, {"Middlemarch"}},
      {{{"kinds", words({"book", "game"})}}, {"Hades", "Elden Ring", "Piranesi", "Middlemarch"}},
      {{{"rated", "rated"}}, {"Arrival", "Aftersun", "Hades", "Piranesi", "Middlemarch"}},
      {{{"rated", "unrated"}}, {"Dune", "Elden Ring"}},
      {{{"min_score", 8}}, {"Arrival", "Hades", "Piranesi"}},
      {{{"max_score", 6}}, {"Aftersun", "Middlemarch"}},
      {{{"experienced_year", 2025}}, {"Arrival", "Hades", "Middlemarch"}},
      {{{"finished_year", 2026}}, {"Arrival"}},  // finished today, 2026-01-01
      {{{"finished_year", 2025}}, {}},
      {{{"kinds", words({"movie"})}, {"min_score", 5}, {"experienced_year", 2024}}, {"Aftersun"}},
  };
  // Each case makes a collection of its own, and the rules are printed with a failure to tell
  // which case it was.
  for (const auto& c : cases) {
    JSON created = smart(c.rules);
    EXPECT_EQ(created["isSmart"], true);
    // This count comes from the reply to the save, the names below from a fresh read.
    EXPECT_EQ(created["topicsCount"], c.expected.size()) << c.rules.dump();
    EXPECT_EQ(namesIn(sandbox, created["id"]), c.expected) << c.rules.dump();
  }
}

TEST_F(Collections, ScoreBoundsAreOutOfTenOnEveryScale) {
  // Piranesi's 4.5 of 1-5 is 9 and Hades' 85 of 0-100 is 8.5: the bounds hold them exactly.
  struct Case {
    // A score out of 10 is its share of the scale's top: 2 of 5 gives 4. Were the start of the
    // scale taken off first, Arrival would be 8.5 / 9 * 10, about 9.44, and min_score 9.5 would
    // lose it; Piranesi would be 3.5 / 4 * 10 = 8.75 and miss min_score 9.
    JSON rules;
    Names expected;
  } cases[] = {
      {{{"min_score", 9}}, {"Arrival", "Piranesi"}},
      {{{"min_score", 8.5}, {"max_score", 9}}, {"Hades", "Piranesi"}},
      {{{"kinds", words({"game"})}, {"max_score", 8.5}}, {"Hades"}},
      {{{"kinds", words({"game"})}, {"min_score", 8.6}}, {}},
      {{{"kinds", words({"book"})}, {"max_score", 4}}, {"Middlemarch"}},
      {{{"min_score", 9.5}}, {"Arrival"}},  // 9.5 of 1-10 is 9.5, whatever the scale's start
      {{{"min_score", 9.6}}, {}},
      {{{"min_score", "9.4"}}, {"Arrival"}},  // a number written as text is a number
  };
  for (const auto& c : cases) EXPECT_EQ(namesIn(sandbox, smart(c.rules)["id"]), c.expected) << c.rules.dump();
}

TEST_F(Collections, TheLimitKeepsTheFirstTopicsByTheRulesSort) {
  // By score the five rated topics run 9.5, 9, 8.5, 6, 4, so a limit of 3 cuts after Hades. By day
  // they start with August, March and February 2025, which puts Middlemarch in despite its low
  // score.
  struct Case {
    std::string sort;
    Names expected;
  } cases[] = {
      {"score_desc", {"Arrival", "Piranesi", "Hades"}},
      {"recent", {"Hades", "Arrival", "Middlemarch"}},  // by the day of the latest rating
  };
  for (const auto& c : cases) {
    // The limit applies after the sort; cutting first would leave both cases with the same three
    // topics.
    JSON created = smart({{"rated", "rated"}, {"limit", 3}, {"sort", c.sort}});
    EXPECT_EQ(created["topicsCount"], 3);
    EXPECT_EQ(namesIn(sandbox, created["id"]), c.expected) << c.sort;
  }

  // A random order is the same on every read, and the limit takes from it.
  std::string all = smart({{"sort", "random"}})["id"];
  Names shuffled = namesIn(sandbox, all);
  // Without a limit or another rule the collection holds all seven topics of the fixture.
  EXPECT_EQ(shuffled.size(), 7u);
  EXPECT_EQ(namesIn(sandbox, all), shuffled);
  std::string some = smart({{"sort", "random"}, {"limit", 4}})["id"];
  EXPECT_EQ(namesIn(sandbox, some).size(), 4u);
  // Four collections exist by now, with 3, 3, 7 and 4 topics, so ascending order starts with a 3.
  // The list therefore counts after the limit, as the view does.
  EXPECT_EQ(sandbox.get("/v1/collections?sort=topics&direction=asc").body["data"][0]["topicsCount"], 3);
}

TEST_F(Collections, ATopicTakenOutOfASmartCollectionStaysOutUntilPutBackByHand) {
  // The rule takes Arrival, Dune and Aftersun, so Dune is there to be taken out.
  std::string id = smart({{"kinds", words({"movie"})}})["id"];
  Answer removed = sandbox.del("/v1/collections/" + id + "/topics/" + dune);
  ASSERT_EQ(removed.status, 200) << removed.text;
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival", "Aftersun"}));
  // Taking it out a second time finds nothing to remove, though the rules would still match it.
  EXPECT_EQ(sandbox.del("/v1/collections/" + id + "/topics/" + dune).status, 404);

  // Saving the form again does not bring it back.
  JSON form = sandbox.get("/v1/collections/" + id + "/edit").body["form"];
  // Only the name changes; the rules go back as they were and still match Dune.
  form["name"] = "Films to see";
  ASSERT_EQ(sandbox.put("/v1/collections/" + id, form).status, 200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival", "Aftersun"}));

  // Put back by hand, it stays even when the rules no longer take it.
  EXPECT_EQ(sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", dune}}).status, 201);
  // Dune is unrated, so these rules no longer match it and only its place by hand can keep it in.
  form["rules"] = {{"kinds", words({"movie"})}, {"rated", "rated"}};
  ASSERT_EQ(sandbox.put("/v1/collections/" + id, form).status, 200);
  // Topics put in by hand come before those the rules bring, which follow in library order.
  EXPECT_EQ(namesIn(sandbox, id), Names({"Dune", "Arrival", "Aftersun"}));

  // A topic of the library that the rules leave out can be put in by hand.
  EXPECT_EQ(sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", hades}}).status, 201);
  // Hades is a game and outside the rules. It goes behind Dune, the earlier one by hand, and ahead
  // of the rule-filled films.
  EXPECT_EQ(namesIn(sandbox, id), Names({"Dune", "Hades", "Arrival", "Aftersun"}));

  // Made hand-picked, it keeps what the rules had brought in.
  form["is_smart"] = false;
  // The form still carries its rules and only the switch changes. Without the step that turns
  // rule-filled topics into hand-picked ones, Arrival and Aftersun would drop out here.
  ASSERT_EQ(sandbox.put("/v1/collections/" + id, form).status, 200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Dune", "Hades", "Arrival", "Aftersun"}));
  EXPECT_EQ(sandbox.get("/v1/collections/" + id).body["collection"]["isSmart"], false);
}

TEST_F(Collections, ARuleOnACategoryInTheTrashStillSavesAndDoesNotWiden) {
  std::string id = smart({{"category_ids", words({books})}})["id"];
  ASSERT_EQ(sandbox.del("/v1/categories/" + books).status, 200);
  // The collection has to go empty. Dropping the lost category from the rules would leave no
  // condition at all, and rules without one take the whole library.
  EXPECT_EQ(namesIn(sandbox, id), Names({}));
  // The form still names the category in the trash, so saving it unchanged apart from the name
  // must pass.
  JSON form = sandbox.get("/v1/collections/" + id + "/edit").body["form"];
  form["name"] = "Books, once";
  Answer saved = sandbox.put("/v1/collections/" + id, form);
  ASSERT_EQ(saved.status, 200) << saved.text;
  EXPECT_EQ(saved.body["data"]["topics"], JSON::array());
  // A category that was never in the rules is still refused.
  form["rules"]["category_ids"].push_back("nowhere-abcdef");
  Answer refused = sandbox.put("/v1/collections/" + id, form);
  EXPECT_EQ(refused.status, 422);
  EXPECT_TRUE(refused.body["errors"].contains("rules.category_ids.1")) << refused.text;
}

TEST_F(Collections, OrderPutsTheGivenTopicsFirstAndTheRestAfterInTheirOrder) {
  std::string id = handPicked({arrival, aftersun, hades, piranesi});
  std::string order = "/v1/collections/" + id + "/topics/order";

  // Hades is listed twice and counts once, at its first place. Aftersun and Piranesi are not
  // listed and follow in the order they had.
  Answer ordered = sandbox.put(order, {{"topic_ids", words({hades, arrival, hades})}});
  ASSERT_EQ(ordered.status, 200) << ordered.text;
  EXPECT_EQ(namesIn(sandbox, id), Names({"Hades", "Arrival", "Aftersun", "Piranesi"}));

  // Dune is in the library but not in this collection. The valid Arrival ahead of it is not moved
  // either: the request is taken whole or not at all.
  Answer unknown = sandbox.put(order, {{"topic_ids", words({arrival, dune})}});
  EXPECT_EQ(unknown.status, 422);
  EXPECT_TRUE(unknown.body["errors"].contains("topic_ids.1")) << unknown.text;
  EXPECT_EQ(namesIn(sandbox, id), Names({"Hades", "Arrival", "Aftersun", "Piranesi"}));

  // Sorted by score, then put in order by hand: the sort mode goes back to manual.
  JSON form = sandbox.get("/v1/collections/" + id + "/edit").body["form"];
  // Sorted by scores out of 10: 6, 8.5, 9, 9.5. By the raw numbers Piranesi's 4.5 would come first
  // and Hades' 85 last.
  form["sort_mode"] = "rating_asc";
  ASSERT_EQ(sandbox.put("/v1/collections/" + id, form).status, 200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Aftersun", "Hades", "Piranesi", "Arrival"}));
  form["sort_mode"] = "rating_desc";
  ASSERT_EQ(sandbox.put("/v1/collections/" + id, form).status, 200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival", "Piranesi", "Hades", "Aftersun"}));
  // The topics not named keep the order last shown, Arrival, Piranesi, Hades by falling score, and
  // not the older manual one, in which Hades stood ahead of Arrival.
  ASSERT_EQ(sandbox.put(order, {{"topic_ids", words({aftersun})}}).status, 200);
  Answer view = sandbox.get("/v1/collections/" + id);
  EXPECT_EQ(view.body["collection"]["sortModeValue"], "manual");
  EXPECT_EQ(namesIn(sandbox, id), Names({"Aftersun", "Arrival", "Piranesi", "Hades"}));
}

TEST_F(Collections, ASmartCollectionKeepsItsOrderAndNewcomersComeAfter) {
  std::string id = smart({{"rated", "rated"}, {"sort", "score_desc"}})["id"];
  // Naming one topic fixes the places of all: the other four keep the score order they had at that
  // moment.
  ASSERT_EQ(
      sandbox.put("/v1/collections/" + id + "/topics/order", {{"topic_ids", words({middlemarch})}}).status,
      200);
  EXPECT_EQ(namesIn(sandbox, id), Names({"Middlemarch", "Arrival", "Piranesi", "Hades", "Aftersun"}));
  // With a 10 it would lead by score_desc, but the topics with a place go first and the sort only
  // arranges those without one.
  rated(films, "Vertigo", 10, "2025-12-01");
  EXPECT_EQ(namesIn(sandbox, id),
            Names({"Middlemarch", "Arrival", "Piranesi", "Hades", "Aftersun", "Vertigo"}));
}

TEST_F(Collections, TiersAreSetPlacedAndFilledFromScores) {
  std::string id = handPicked({arrival, piranesi, hades, aftersun, middlemarch, dune});
  std::string path = "/v1/collections/" + id;

  // The two tiers get labels and colors of their own here, which the later steps change or leave
  // out to see what is kept.
  Answer set =
      sandbox.put(path + "/tiers",
                  {{"tiers", JSON::array({tier("s", "Superb", "#c2410c"), tier("a", "Great", "#a8a29e")})}});
  ASSERT_EQ(set.status, 200) << set.text;
  // One request places two topics and gives Dune a null tier, which is accepted and leaves it out
  // of the tiers.
  Answer placed =
      sandbox.put(path + "/tiers/assignments",
                  {{"assignments", JSON::array({assignment(hades, "s", 0), assignment(arrival, "a", 1),
                                                assignment(dune, nullptr, 0)})}});
  ASSERT_EQ(placed.status, 200) << placed.text;
  Answer view = sandbox.get(path);
  EXPECT_EQ(view.body["collection"]["tiers"],
            JSON::array({tier("s", "Superb", "#c2410c"), tier("a", "Great", "#a8a29e")}));
  // Only topics with a tier are in this map, so Dune and the three that were not named must be
  // missing.
  EXPECT_EQ(tierOfEach(sandbox, id), (std::map<std::string, std::string>{{"Hades", "s"}, {"Arrival", "a"}}));
  // Placing does not move anything in the collection's own order.
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival", "Piranesi", "Hades", "Aftersun", "Middlemarch", "Dune"}));

  // A tier that is gone takes its topics' places with it.
  ASSERT_EQ(sandbox.put(path + "/tiers", {{"tiers", JSON::array({tier("a", "Great")})}}).status, 200);
  // Hades was in "s" and loses its tier, while Arrival keeps "a" because a tier with that key is
  // still in the new list.
  EXPECT_EQ(tierOfEach(sandbox, id), (std::map<std::string, std::string>{{"Arrival", "a"}}));
  // The request gave no color for "a", so the color set before stays.
  EXPECT_EQ(sandbox.get(path).body["collection"]["tiers"][0]["color"], "#a8a29e");

  // Seeding with tiers of its own splits the scores out of 10 into equal bands; Arrival stays.
  ASSERT_EQ(
      sandbox.put(path + "/tiers", {{"tiers", JSON::array({tier("a", "Great"), tier("b", "Fine")})}}).status,
      200);
  // Of two bands the upper takes 9, 8.5 and 6 and the lower takes 4. Dune has no score and is left
  // out.
  ASSERT_EQ(sandbox.post(path + "/tiers/seed", JSON::object()).status, 200);
  EXPECT_EQ(
      tierOfEach(sandbox, id),
      (std::map<std::string, std::string>{
          {"Arrival", "a"}, {"Piranesi", "a"}, {"Hades", "a"}, {"Aftersun", "a"}, {"Middlemarch", "b"}}));
  // The collection was made with the "list" layout; seeding switches it to tiers.
  EXPECT_EQ(sandbox.get(path).body["collection"]["defaultView"], "tiers");
}

TEST_F(Collections, SeedingACollectionWithoutTiersMakesTheDefaultSet) {
  // The three kinds cover the whole library, so the two unrated topics are in the collection as
  // well.
  std::string id = smart({{"kinds", words({"movie", "game", "book"})}})["id"];
  Answer seeded = sandbox.post("/v1/collections/" + id + "/tiers/seed", JSON::object());
  ASSERT_EQ(seeded.status, 200) << seeded.text;
  JSON collection = sandbox.get("/v1/collections/" + id).body["collection"];
  // Collected in the order of the reply, because the order of the tiers is part of what is
  // checked.
  std::vector<std::string> keys;
  for (const auto& tier : collection["tiers"]) keys.push_back(tier["key"]);
  // This set does not split the scale evenly: 9.5 and 9 go to S, 8.5 to A, 6 to C and 4 to D,
  // whereas five bands of two points each would have put 8.5 in S with the others. No score here
  // falls into B.
  EXPECT_EQ(keys, Names({"S", "A", "B", "C", "D"}));
  EXPECT_EQ(collection["defaultView"], "tiers");
  // Unrated topics stay in no tier; rule-filled topics keep their places too.
  EXPECT_EQ(
      tierOfEach(sandbox, id),
      (std::map<std::string, std::string>{
          {"Arrival", "S"}, {"Piranesi", "S"}, {"Hades", "A"}, {"Aftersun", "C"}, {"Middlemarch", "D"}}));
  JSON topics = sandbox.get("/v1/collections/" + id).body["topics"];
  // Arrival and Piranesi share tier S, so their places within it, 0 and 1, show the order that
  // seeding gives.
  for (const auto& topic : topics) {
    if (topic["name"] == "Arrival") {
      EXPECT_EQ(topic["tierSorting"], 0);  // the higher score first
    } else if (topic["name"] == "Piranesi") {
      EXPECT_EQ(topic["tierSorting"], 1);
    }
  }
}

TEST_F(Collections, WhatDoesNotFitIsRefusedWithFieldMessagesAndChangesNothing) {
  std::string id = handPicked({arrival});
  std::string path = "/v1/collections/" + id;
  // A form that would save as it stands, so that in the cases built from it the one changed key is
  // the only fault.
  JSON form = sandbox.get(path + "/edit").body["form"];
  // Works on a copy of the form, so the cases do not add up.
  auto with = [&](const JSON& changes) {
    JSON changed = form;
    for (const auto& [key, value] : changes.items()) changed[key] = value;
    return changed;
  };
  // The field is the key expected under "errors": the path to the value, with an index for an
  // entry of a list. Where two values clash the later one is named, as with min_score 8 and
  // max_score 5, or a second tier "s". Some values are only wrong in their place: "random" sorts
  // rules but is no sort_mode, and "space_members" needs a space.
  struct Case {
    std::string method;
    std::string path;
    JSON body;
    std::string field;
  } cases[] = {
      {"POST", "/v1/collections", {{"name", 42}}, "name"},
      {"POST", "/v1/collections", {{"name", " "}}, "name"},
      {"PUT", path, with({{"visibility", "space_members"}}), "visibility"},
      {"PUT", path, with({{"sort_mode", "random"}}), "sort_mode"},
      {"PUT", path, with({{"layout", "grid"}}), "layout"},
      {"PUT", path, with({{"color", "red"}}), "color"},
      {"PUT", path, with({{"is_smart", "perhaps"}}), "is_smart"},
      {"PUT", path, with({{"rules", "everything"}}), "rules"},
      {"PUT", path, with({{"rules", {{"statuses", words({"Finished"})}}}}), "rules.statuses.0"},
      {"PUT", path, with({{"rules", {{"statuses", "planned"}}}}), "rules.statuses"},
      {"PUT", path, with({{"rules", {{"kinds", words({"film"})}}}}), "rules.kinds.0"},
      {"PUT", path, with({{"rules", {{"category_ids", words({films, "nowhere-abcdef"})}}}}),
       "rules.category_ids.1"},
      {"PUT", path, with({{"rules", {{"rated", "maybe"}}}}), "rules.rated"},
      {"PUT", path, with({{"rules", {{"sort", "best"}}}}), "rules.sort"},
      {"PUT", path, with({{"rules", {{"min_score", "high"}}}}), "rules.min_score"},
      {"PUT", path, with({{"rules", {{"max_score", 11}}}}), "rules.max_score"},
      {"PUT", path, with({{"rules", {{"min_score", 8}, {"max_score", 5}}}}), "rules.max_score"},
      {"PUT", path, with({{"rules", {{"experienced_year", 2025.5}}}}), "rules.experienced_year"},
      {"PUT", path, with({{"rules", {{"limit", 0}}}}), "rules.limit"},
      {"POST", path + "/topics", {{"topic_id", "nowhere-abcdef"}}, "topic_id"},
      {"POST", path + "/topics", {{"topic_id", 7}}, "topic_id"},
      {"PUT", path + "/topics/order", {{"topic_ids", "all"}}, "topic_ids"},
      {"PUT", path + "/topics/order", {{"topic_ids", JSON::array({nullptr})}}, "topic_ids.0"},
      {"PUT", path + "/tiers", {{"tiers", tier("s")}}, "tiers"},
      {"PUT", path + "/tiers", {{"tiers", JSON::array({tier("", "Empty")})}}, "tiers.0.key"},
      {"PUT", path + "/tiers", {{"tiers", JSON::array({tier("s"), tier("s")})}}, "tiers.1.key"},
      {"PUT", path + "/tiers", {{"tiers", JSON::array({tier("s", "", "red")})}}, "tiers.0.color"},
      {"PUT", path + "/tiers", {{"tiers", words({"s"})}}, "tiers.0"},
      {"PUT",
       path + "/tiers/assignments",
       {{"assignments", JSON::array({assignment(arrival, "z")})}},
       "assignments.0.tier_key"},
      {"PUT",
       path + "/tiers/assignments",
       {{"assignments", JSON::array({assignment(hades, nullptr)})}},
       "assignments.0.topic_id"},
      {"PUT",
       path + "/tiers/assignments",
       {{"assignments", JSON::array({assignment(arrival, nullptr, -1)})}},
       "assignments.0.tier_sorting"},
      {"PUT", path + "/tiers/assignments", {{"assignments", nullptr}}, "assignments"},
  };
  for (const auto& c : cases) {
    // Sent through the general call, since the table mixes methods.
    Answer refused = sandbox.send(c.method, c.path, &c.body, sandbox.token);
    EXPECT_EQ(refused.status, 422) << c.method << " " << c.path << " " << c.body.dump();
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.body.dump() << " " << refused.text;
  }
  // Checked once after all the cases: a refused request that had saved even part of its body would
  // show in the name, the tiers or the topics.
  Answer view = sandbox.get(path);
  EXPECT_EQ(view.body["collection"]["name"], "Picked");
  EXPECT_EQ(view.body["collection"]["tiers"], JSON::array());
  EXPECT_EQ(namesIn(sandbox, id), Names({"Arrival"}));
  // Still one collection, so the refused POSTs made none.
  EXPECT_EQ(sandbox.get("/v1/collections").body["data"].size(), 1u);
}

TEST_F(Collections, DeletingMovesTheCollectionToTheTrashAndItsTopicsStay) {
  std::string id = handPicked({arrival});
  Answer deleted = sandbox.del("/v1/collections/" + id);
  ASSERT_EQ(deleted.status, 200) << deleted.text;
  // A search backwards from position 0 can only match at the very start, so a result of 0 means
  // that the header begins with "trash-".
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item").rfind("trash-", 0), 0u);
  EXPECT_NE(deleted.body.value("message", ""), "");
  // Once in the trash the collection cannot be found on any of the routes tried here, and deleting
  // it again is a 404 and not a second success.
  EXPECT_EQ(sandbox.get("/v1/collections/" + id).status, 404);
  EXPECT_EQ(sandbox.get("/v1/collections/" + id + "/edit").status, 404);
  EXPECT_EQ(sandbox.post("/v1/collections/" + id + "/topics", {{"topic_id", hades}}).status, 404);
  EXPECT_EQ(sandbox.del("/v1/collections/" + id).status, 404);
  EXPECT_EQ(sandbox.get("/v1/collections").body["data"], JSON::array());
  // Only the collection went to the trash; the topic is still in its category.
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).status, 200);
}

TEST(CollectionRights, OthersSeeNothingAndMembersOfASpaceMayLookButNotChange) {
  // This sandbox starts with content: the collections, the space and the topics looked up below
  // are there without the test making them.
  TestSandbox sandbox{{}, true};
  SignIn owner = sandbox.signIn();
  std::string favourites = idNamed(sandbox.get("/v1/collections").body["data"], "Favourites");
  std::string club = sandbox.get("/v1/spaces").body["data"][0]["id"];
  std::string canon = idNamed(sandbox.get("/v1/spaces/" + club + "/collections").body["data"], "Club canon");
  std::string picks = sandbox.get("/v1/spaces/" + club + "/categories").body["data"][0]["id"];
  std::string driveMyCar =
      idNamed(sandbox.get("/v1/categories/" + picks + "/topics").body["data"], "Drive My Car");

  // A space's topic does not go into an own collection.
  Answer foreign = sandbox.post("/v1/collections/" + favourites + "/topics", {{"topic_id", driveMyCar}});
  EXPECT_EQ(foreign.status, 422);

  // From here on requests go out as another user, until the owner's token is put back further
  // down.
  sandbox.signIn("robin");
  JSON form{{"name", "Mine"}};
  // Someone else's own collection answers 404 and not 403, which would tell that it exists.
  EXPECT_EQ(sandbox.get("/v1/collections/" + favourites).status, 404);
  EXPECT_EQ(sandbox.put("/v1/collections/" + favourites, form).status, 404);
  EXPECT_EQ(sandbox.del("/v1/collections/" + favourites).status, 404);
  EXPECT_EQ(sandbox.put("/v1/collections/" + favourites + "/tiers", {{"tiers", JSON::array()}}).status, 404);

  // As a member of the space this user can see the collection, so refusals to change it are 403:
  // there is nothing left to hide.
  Answer canonView = sandbox.get("/v1/collections/" + canon);
  ASSERT_EQ(canonView.status, 200) << canonView.text;
  EXPECT_EQ(canonView.body["topics"][0]["name"], "Perfect Days");
  // Reading the edit form takes the right to change, though it is only a GET.
  EXPECT_EQ(sandbox.get("/v1/collections/" + canon + "/edit").status, 403);
  EXPECT_EQ(sandbox.put("/v1/collections/" + canon, form).status, 403);
  EXPECT_EQ(sandbox.post("/v1/collections/" + canon + "/topics", {{"topic_id", driveMyCar}}).status, 403);
  EXPECT_EQ(sandbox.del("/v1/collections/" + canon).status, 403);
  EXPECT_EQ(sandbox.post("/v1/collections/" + canon + "/tiers/seed", JSON::object()).status, 403);

  // A member makes collections in the space; its rules draw on the space's library only.
  JSON space = createCollection(
      sandbox,
      {{"name", "Planned by the club"}, {"is_smart", true}, {"rules", {{"category_ids", words({picks})}}}},
      club);
  // The test set no visibility; this is the default in a space's form.
  EXPECT_EQ(space["visibility"], "space_members");
  // The category holds two topics, Perfect Days and Drive My Car; the end of the test takes one of
  // them out.
  EXPECT_EQ(space["topicsCount"], 2);
  JSON outside = sandbox.get("/v1/collections/create?space=" + club).body["form"];
  EXPECT_EQ(outside["space_id"], club);
  outside["name"] = "Elsewhere";
  // A word that is fine on an own collection but not among those for a space, so the save is
  // refused.
  outside["visibility"] = "private";
  EXPECT_EQ(sandbox.post("/v1/spaces/" + club + "/collections", outside).status, 422);
  // An unknown space in the path is a 404, while an unknown one in the form's "space_id" would be
  // an error on that field.
  EXPECT_EQ(sandbox.post("/v1/spaces/nowhere-abcdef/collections", {{"name", "X"}}).status, 404);

  // The space's admin may change what a member made there.
  sandbox.token = owner.access;
  // Looked up as the owner: a category of their own library and not of the space's.
  std::string films = idNamed(sandbox.get("/v1/categories").body["data"], "Films");
  JSON ownRule = sandbox.get("/v1/collections/create?space=" + club).body["form"];
  ownRule["name"] = "Own films in the club";
  ownRule["is_smart"] = true;
  ownRule["rules"] = {{"category_ids", words({films})}};
  // Being able to see the category is not enough, as rules in a space are checked against the
  // space's library.
  Answer refused = sandbox.post("/v1/spaces/" + club + "/collections", ownRule);
  EXPECT_EQ(refused.status, 422);
  EXPECT_TRUE(refused.body["errors"].contains("rules.category_ids.0")) << refused.text;
  std::string made = space["id"];
  // The collection was made by the member, and the caller here is the owner who signed in first.
  EXPECT_EQ(sandbox.del("/v1/collections/" + made + "/topics/" + driveMyCar).status, 200);
  EXPECT_EQ(namesIn(sandbox, made), Names({"Perfect Days"}));
}

TEST(DemoCollections, FavouritesIsATierListAndUpNextIsFilledByItsRules) {
  TestSandbox sandbox{{}, true};
  sandbox.signIn();
  JSON list = sandbox.get("/v1/collections").body["data"];
  std::string favourites = idNamed(list, "Favourites"), upNext = idNamed(list, "Up next");
  Answer view = sandbox.get("/v1/collections/" + favourites);
  EXPECT_EQ(view.body["collection"]["defaultView"], "tiers");
  // All the tiers are counted, including one that no topic is in: the topics below use only S and
  // A.
  EXPECT_EQ(view.body["collection"]["tiers"].size(), 3u);
  EXPECT_EQ(
      tierOfEach(sandbox, favourites),
      (std::map<std::string, std::string>{{"Past Lives", "S"}, {"Outer Wilds", "S"}, {"Piranesi", "A"}}));

  Answer next = sandbox.get("/v1/collections/" + upNext);
  EXPECT_EQ(next.body["collection"]["isSmart"], true);
  EXPECT_EQ(next.body["collection"]["rules"], JSON({{"statuses", words({"planned"})}}));
  EXPECT_EQ(namesIn(sandbox, upNext), Names({"Dune: Part Two"}));
  // The list and the view count by different calls, so they are held against each other for each
  // collection in the list.
  for (const auto& item : list) {
    EXPECT_EQ(item["topicsCount"],
              sandbox.get("/v1/collections/" + item["id"].get<std::string>()).body["topics"].size());
  }
}

TEST(CollectionSchema, ADatabaseFromBeforeTiersGainsTheNewColumnsAndKeepsItsRows) {
  auto path =
      std::filesystem::temp_directory_path() /
      ("plovrin-sandbox-schema-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".db");
  // Clears away what an interrupted run may have left, as creating the tables would fail on a file
  // that already has them.
  std::filesystem::remove(path);
  {
    // The block ends the life of this handle before the file is opened again, as a restart of the
    // program would.
    auto db = Database::open(path.string());
    ASSERT_TRUE(db) << db.error().message();
    // These tables lack sort_mode, layout and color, and by_hand and tier_key for the topics'
    // places. One row in each shows what existing data gets when the columns are added.
    ASSERT_TRUE((*db)->script(
        "CREATE TABLE collections (id INTEGER PRIMARY KEY, pid TEXT NOT NULL UNIQUE, owner_id INTEGER NOT "
        "NULL, space_id INTEGER, name TEXT NOT NULL, description TEXT, visibility TEXT NOT NULL, is_smart "
        "INTEGER NOT NULL DEFAULT 0, rules TEXT, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
        "deleted_at INTEGER);"
        "CREATE TABLE collection_topics (collection_id INTEGER NOT NULL, topic_id INTEGER NOT NULL, "
        "position INTEGER NOT NULL, PRIMARY KEY (collection_id, topic_id));"
        "INSERT INTO collections (pid, owner_id, name, visibility, created_at, updated_at) "
        "VALUES ('old-abcdef', 1, 'Old', 'private', 0, 0);"
        "INSERT INTO collection_topics VALUES (1, 5, 0);"));
  }
  for (int opening = 0; opening < 2; ++opening) {  // and a second start finds nothing to add
    auto db = Database::open(path.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(createSchema(**db)) << opening;
    auto collection = (*db)->one("SELECT sort_mode, layout, color FROM collections WHERE pid = 'old-abcdef'");
    // Two checks in one: that the query ran, and that it found the row.
    ASSERT_TRUE(collection && *collection);
    EXPECT_EQ((*collection)->text("sort_mode"), "manual");
    EXPECT_EQ((*collection)->text("layout"), "list");
    EXPECT_TRUE((*collection)->isNull("color"));
    auto place = (*db)->one("SELECT by_hand, tier_key FROM collection_topics");
    ASSERT_TRUE(place && *place);
    // Places from before count as put in by hand, the same value that keepRuleFilledTopics sets,
    // so they do not depend on any rules.
    EXPECT_EQ((*place)->integer("by_hand"), 1);
    EXPECT_TRUE((*place)->isNull("tier_key"));
  }
  std::filesystem::remove(path);
  // SQLite keeps these two files beside a database in write-ahead mode. Removing a file that is
  // not there is no error, so it does not matter whether they were left.
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
}

}  // namespace
}  // namespace plovrin::sandbox
