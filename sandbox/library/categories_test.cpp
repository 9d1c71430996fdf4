// Categories: the forms, the scale and dimensions, lists with pages, the trash, duplicates.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// gtest builds a new fixture for each test, so each starts signed in to a sandbox of its own and
// can count categories from zero.
class Categories : public ::testing::Test {
 public:
  void SetUp() override { sandbox.signIn(); }
  TestSandbox sandbox;
};

TEST_F(Categories, CreatingThroughTheFormKeepsScaleAndWeightedDimensions) {
  JSON created = createCategory(
      sandbox, {{"name", "Games"},
                {"rating_scale_min", 0},
                {"rating_scale", 100},
                {"icon", "ph-duotone ph-game-controller"},
                {"visibility", "friends"},
                {"dimensions",
                 JSON::array({{{"name", "Story"}, {"weight", 3}}, {{"name", "Gameplay"}, {"weight", 4}}})}});
  std::string id = created["id"];
  // The public id is the folded name, a dash and six more characters: "games-" has 6, which makes
  // 12. rfind with position 0 tests the start of the text.
  EXPECT_TRUE(id.rfind("games-", 0) == 0 && id.size() == 12) << id;
  EXPECT_EQ(created["scaleMin"], 0);
  EXPECT_EQ(created["scaleMax"], 100);
  EXPECT_EQ(created["visibility"], "friends");
  ASSERT_EQ(created["dimensions"].size(), 2u);
  EXPECT_EQ(created["dimensions"][1]["name"], "Gameplay");
  EXPECT_EQ(created["dimensions"][1]["weight"], 4);

  Answer shown = sandbox.get("/v1/categories/" + id);
  ASSERT_EQ(shown.status, 200);
  // The whole object is compared, so the reply to creating must carry the same data as the
  // category's own page.
  EXPECT_EQ(shown.body["data"], created);
  Answer listed = sandbox.get("/v1/categories");
  EXPECT_EQ(listed.body["data"][0]["topicsCount"], 0);
  // The list gives the count of topics but leaves the dimensions to the single category.
  EXPECT_FALSE(listed.body["data"][0].contains("dimensions"));
}

TEST_F(Categories, EditingDimensionsKeepsTheOnesNamedByIDAndTheirScores) {
  JSON created = createCategory(
      sandbox, {{"name", "Films"},
                {"dimensions",
                 JSON::array({{{"name", "Story"}, {"weight", 3}}, {{"name", "Acting"}, {"weight", 2}}})}});
  std::string id = created["id"];
  // Public ids, which the rating below uses as keys for its scores and the edited form uses to
  // name the dimension it keeps.
  std::string story = created["dimensions"][0]["id"], acting = created["dimensions"][1]["id"];
  JSON topic = addTopic(sandbox, id, {{"name", "Arrival"}});
  ASSERT_EQ(sandbox
                .post(topicPath(id, topic["id"], "/ratings"),
                      {{"dimension_ratings", {{story, 9}, {acting, 7}}}, {"experienced_at", nullptr}})
                .status,
            201);

  // Story stays with a new weight, Acting goes, Look comes; the form is sent back whole.
  JSON form = sandbox.get("/v1/categories/" + id + "/edit").body["form"];
  EXPECT_EQ(form["name"], "Films");
  // Story is kept because its id is sent, Look is new because it has none, and Acting goes because
  // the list leaves it out. Look has no weight either and gets 1.
  form["dimensions"] = JSON::array({{{"id", story}, {"name", "Story"}, {"weight", 5}}, {{"name", "Look"}}});
  Answer saved = sandbox.put("/v1/categories/" + id, form);
  ASSERT_EQ(saved.status, 200) << saved.text;
  JSON dims = saved.body["data"]["dimensions"];
  ASSERT_EQ(dims.size(), 2u);
  EXPECT_EQ(dims[0]["id"], story);
  EXPECT_EQ(dims[0]["weight"], 5);
  EXPECT_EQ(dims[1]["name"], "Look");
  EXPECT_EQ(dims[1]["weight"], 1);

  // By default the past scores of Acting stay in the rating; "remove" drops them.
  auto ratingDims = [&] {
    return sandbox.get(topicPath(id, topic["id"])).body["data"]["ratings"][0]["dimensions"];
  };
  // Story and Acting: the score of a dimension taken off is still shown with the rating, and Look
  // has none in it.
  EXPECT_EQ(ratingDims().size(), 2u);
  // Fetched again because Look has an id by now; the earlier form, sent once more, would name it
  // without one and so take it for a new dimension.
  form = sandbox.get("/v1/categories/" + id + "/edit").body["form"];
  // This save takes no dimension off itself. The score that goes is that of Acting, taken off by
  // the save before.
  form["dimension_history_policy"] = "remove";
  ASSERT_EQ(sandbox.put("/v1/categories/" + id, form).status, 200);
  // ASSERT, so that the next line does not reach into an empty list.
  ASSERT_EQ(ratingDims().size(), 1u);
  EXPECT_EQ(ratingDims()[0]["name"], "Story");
}

TEST_F(Categories, AFormThatDoesNotFitIsRefusedWithFieldMessages) {
  // Each case spoils one field of a form that is otherwise good, so the error can come from
  // nothing else. For dimensions the field holds the position from 0: of "Story" and "story",
  // equal but for case, the second is blamed.
  struct Case {
    JSON changes;
    std::string field;
  } cases[] = {
      {{{"name", "  "}}, "name"},
      {{{"rating_scale_min", 2}}, "rating_scale_min"},
      {{{"rating_scale", 101}}, "rating_scale"},
      {{{"rating_scale", "ten"}}, "rating_scale"},
      {{{"visibility", "space_members"}}, "visibility"},
      {{{"color", "red"}}, "color"},
      {{{"kind", "film"}}, "kind"},
      {{{"icon", "film"}}, "icon"},
      {{{"dimensions", JSON::array({{{"name", "Story"}, {"weight", 11}}})}}, "dimensions.0.weight"},
      {{{"dimensions", JSON::array({{{"name", "Story"}}, {{"name", "story"}}})}}, "dimensions.1.name"},
      {{{"dimensions", JSON::array({{{"id", "nope-abcdef"}, {"name", "Story"}}})}}, "dimensions.0.id"},
      {{{"dimension_history_policy", "forget"}}, "dimension_history_policy"},
  };
  // The server's own empty form with a name filled in, so the cases need not repeat the fields it
  // already has.
  JSON form = sandbox.get("/v1/categories/create").body["form"];
  form["name"] = "Films";
  for (const auto& c : cases) {
    JSON body = form;
    for (const auto& [key, value] : c.changes.items()) body[key] = value;
    Answer refused = sandbox.post("/v1/categories", body);
    EXPECT_EQ(refused.status, 422) << c.changes.dump();
    ASSERT_TRUE(refused.body["errors"].contains(c.field)) << refused.text;
    // The summary repeats the first field message, as the program expects.
    EXPECT_EQ(refused.body["message"], refused.body["errors"][c.field][0]) << refused.text;
  }
  // None of the refused forms left a category behind.
  EXPECT_EQ(sandbox.get("/v1/categories").body["pagination"]["total"], 0);

  // With two fields wrong the summary gives the first message and counts the rest; with one, as in
  // the loop above, it is the message alone.
  JSON two = form;
  two["name"] = "";
  two["color"] = "red";
  Answer both = sandbox.post("/v1/categories", two);
  EXPECT_EQ(both.body["message"], "The name is required. (and 1 more error)");
}

TEST_F(Categories, ListsAreSearchedSortedAndPaged) {
  // The numbers are padded to two digits so that sorting by name is also sorting by number;
  // unpadded, "List 10" would come before "List 2".
  for (int i = 1; i <= 23; ++i) createCategory(sandbox, {{"name", fmt::format("List {:02}", i)}});
  createCategory(sandbox, {{"name", "Éclairs"}});
  createCategory(sandbox, {{"name", "Films"}});

  // Without parameters the list is sorted by name with 20 on a page: 23 + 2 = 25 categories make 2
  // pages.
  Answer first = sandbox.get("/v1/categories");
  EXPECT_EQ(first.body["data"].size(), 20u);
  EXPECT_EQ(first.body["pagination"],
            JSON({{"currentPage", 1}, {"lastPage", 2}, {"perPage", 20}, {"total", 25}}));
  // É sorts as an e, ahead of Films; by its bytes it would come after every ASCII letter.
  EXPECT_EQ(first.body["data"][0]["name"], "Éclairs");
  Answer second = sandbox.get("/v1/categories?page=2");
  EXPECT_EQ(second.body["data"].size(), 5u);
  // The second page holds places 21 to 25, and the last of them is List 23.
  EXPECT_EQ(second.body["data"][4]["name"], "List 23");
  // A page past the end is empty and no error, unlike page 0 below.
  EXPECT_EQ(sandbox.get("/v1/categories?page=3").body["data"].size(), 0u);

  // %C3%A9 is é in UTF-8, so case is ignored for accented letters as well.
  Answer searched = sandbox.get("/v1/categories?search=%C3%A9CLAIR");
  ASSERT_EQ(searched.body["data"].size(), 1u);
  EXPECT_EQ(searched.body["data"][0]["name"], "Éclairs");
  // 23 names contain "list" whatever the case, and two on a page make 12 pages, the last with one.
  Answer sorted = sandbox.get("/v1/categories?search=list&sort=name&direction=desc&per_page=2");
  EXPECT_EQ(sorted.body["data"][0]["name"], "List 23");
  EXPECT_EQ(sorted.body["pagination"]["lastPage"], 12);

  EXPECT_EQ(sandbox.get("/v1/categories?sort=size").body["errors"].begin().key(), "sort");
  EXPECT_EQ(sandbox.get("/v1/categories?direction=up").status, 422);
  EXPECT_EQ(sandbox.get("/v1/categories?page=0").status, 422);
  EXPECT_EQ(sandbox.get("/v1/categories?per_page=500").status, 422);
}

TEST_F(Categories, DeletingMovesToTheTrashAndNamesTheTrashItem) {
  std::string id = createCategory(sandbox, {{"name", "Old list"}})["id"];
  Answer deleted = sandbox.del("/v1/categories/" + id);
  ASSERT_EQ(deleted.status, 200);
  // The header names the item in the trash, so a client need not search the trash for it.
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item").rfind("trash-", 0), 0u)
      << deleted.header("Plovrin-Trash-Item");
  EXPECT_NE(deleted.body.value("message", ""), "");
  EXPECT_EQ(sandbox.get("/v1/categories/" + id).status, 404);
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), 0u);
  // Deleting twice is a 404: a category in the trash is missing for every request that goes by its
  // id.
  EXPECT_EQ(sandbox.del("/v1/categories/" + id).status, 404);
}

// Both spellings reduce to "pastlives". Arrival has no partner and makes no group, and the topic
// entered first is the one not marked as a likely duplicate.
TEST_F(Categories, DuplicatesGroupTopicsWhoseNamesDifferOnlyInCaseAndPunctuation) {
  std::string id = createCategory(sandbox, {{"name", "Films"}})["id"];
  JSON first = addTopic(sandbox, id, {{"name", "Past Lives"}});
  addTopic(sandbox, id, {{"name", "Arrival"}});
  JSON second = addTopic(sandbox, id, {{"name", "past lives!"}});
  Answer groups = sandbox.get("/v1/categories/" + id + "/duplicates");
  ASSERT_EQ(groups.status, 200);
  ASSERT_EQ(groups.body["data"].size(), 1u);
  JSON topics = groups.body["data"][0]["topics"];
  EXPECT_EQ(
      topics,
      JSON::array(
          {{{"id", first["id"]}, {"name", "Past Lives"}, {"ratingsCount", 0}, {"likelyDuplicate", false}},
           {{"id", second["id"]}, {"name", "past lives!"}, {"ratingsCount", 0}, {"likelyDuplicate", true}}}));
}

TEST_F(Categories, AScaleChangeMustStillHoldTheScoresGiven) {
  std::string id = createCategory(sandbox, {{"name", "Films"}})["id"];
  // The topic and its rating are made in one request.
  JSON topic = addTopic(sandbox, id, {{"name", "Arrival"}, {"rate_now", true}, {"overall_score", 9}});
  JSON form = sandbox.get("/v1/categories/" + id + "/edit").body["form"];
  // The scale would end at 5 while a 9 is stored, so the form is refused; 20 holds the 9 and
  // passes. The same form can be sent again because the refusal changed nothing.
  form["rating_scale"] = 5;
  Answer refused = sandbox.put("/v1/categories/" + id, form);
  EXPECT_EQ(refused.status, 422);
  EXPECT_TRUE(refused.body["errors"].contains("rating_scale")) << refused.text;
  form["rating_scale"] = 20;
  EXPECT_EQ(sandbox.put("/v1/categories/" + id, form).body["data"]["scaleMax"], 20);
}

}  // namespace
}  // namespace plovrin::sandbox
