// The space form over HTTP: what the create and edit forms hold, what saving judges (a name,
// a description, who sees the space), and that a form refused changes nothing.
#include <gtest/gtest.h>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

TEST(SpaceForms, ANewSpaceIsMadeFromItsFormWithItsMakerAsOwner) {
  TestSandbox sandbox{{}, true};
  sandbox.signIn("robin");
  Answer form = sandbox.get("/v1/spaces/create");
  ASSERT_EQ(form.status, 200) << form.text;
  // The whole object is compared, so a field added to the create form, or a changed default, fails
  // here.
  EXPECT_EQ(form.body["form"],
            JSON({{"name", ""}, {"description", nullptr}, {"visibility", "space_members"}}));

  JSON filled = form.body["form"];
  // The spaces around the name are there to be trimmed: the reply below must hold "Poetry Circle".
  // The extra colour key must not turn the 201 into a refusal.
  filled["name"] = "  Poetry Circle  ";
  filled["description"] = "One poem a week.";
  filled["colour"] = "unknown keys are left alone";
  Answer made = sandbox.post("/v1/spaces", filled);
  ASSERT_EQ(made.status, 201) << made.text;
  JSON space = made.body["data"];
  EXPECT_EQ(space["name"], "Poetry Circle");
  EXPECT_EQ(space["description"], "One poem a week.");
  EXPECT_EQ(space["visibility"], "space_members");
  EXPECT_EQ(space["role"], "owner");
  // The maker counts as the first member, so a new space starts at 1 and not at 0.
  EXPECT_EQ(space["membersCount"], 1);
  EXPECT_EQ(space["avatarUrl"], nullptr);
  EXPECT_FALSE(made.body.value("message", "").empty());

  // The owner has an admin's rights over the space's library too.
  std::string id = space["id"];
  JSON category = createCategory(sandbox, {{"name", "Poems"}}, id);
  // Each signIn changes who the following requests come from. The account sandbox is no member,
  // and gets 404 rather than 403, so it is not told that the space exists. Robin has to be signed
  // in again before the category's edit form is asked for.
  sandbox.signIn("sandbox");
  EXPECT_EQ(sandbox.get("/v1/spaces/" + id).status, 404);
  sandbox.signIn("robin");
  EXPECT_EQ(sandbox.get("/v1/categories/" + category["id"].get<std::string>() + "/edit").status, 200);
}

TEST(SpaceForms, AnEditChangesWhatTheFormSaysAndKeepsTheRest) {
  SpaceClub club;
  Answer form = club.get("ash", club.path("/edit"));
  ASSERT_EQ(form.status, 200) << form.text;
  EXPECT_EQ(form.body["form"],
            JSON({{"name", "Book Club"}, {"description", nullptr}, {"visibility", "space_members"}}));

  // The name is left out on purpose: a key missing from an edit keeps its stored value, while the
  // same key missing from a new space is refused.
  Answer saved =
      club.put("ash", club.path(), {{"visibility", "unlisted"}, {"description", "Long books, slowly."}});
  ASSERT_EQ(saved.status, 200) << saved.text;
  EXPECT_EQ(saved.body["data"]["name"], "Book Club");
  EXPECT_EQ(saved.body["data"]["visibility"], "unlisted");
  EXPECT_EQ(saved.body["data"]["role"], "admin");

  // A blank description is none.
  saved = club.put("ash", club.path(), {{"description", "   "}});
  EXPECT_EQ(saved.body["data"]["description"], nullptr);
  // Robin reads the space afresh, which shows that the visibility was stored for other members
  // too, and that the later edit of the description alone left it as it was.
  EXPECT_EQ(club.get("robin", club.path()).body["data"]["visibility"], "unlisted");
}

TEST(SpaceForms, WhatDoesNotFitIsRefusedWithFieldMessagesAndChangesNothing) {
  SpaceClub club;
  // Each form breaks a single field, and field is the key that must appear under errors in the
  // reply.
  struct Case {
    JSON form;
    const char* field;
  } cases[] = {
      {{{"name", ""}}, "name"},
      {{{"name", "   "}}, "name"},
      {{{"name", nullptr}}, "name"},
      {{{"name", 12}}, "name"},
      {{{"name", std::string(101, 'x')}}, "name"},
      {{{"description", std::string(2001, 'x')}}, "description"},
      {{{"description", JSON::array()}}, "description"},
      {{{"visibility", "private"}}, "visibility"},
      {{{"visibility", "friends"}}, "visibility"},
      {{{"visibility", ""}}, "visibility"},
      {{{"visibility", true}}, "visibility"},
  };
  // Taken before the refused edits and compared after them, so that an edit which answers 422 but
  // still writes something is caught.
  JSON before = club.get("sandbox", club.path()).body["data"];
  for (const auto& c : cases) {
    Answer edited = club.put("sandbox", club.path(), c.form);
    EXPECT_EQ(edited.status, 422) << c.form.dump();
    EXPECT_TRUE(edited.body["errors"].contains(c.field)) << c.form.dump() << ": " << edited.text;

    JSON created{{"name", "New"}, {"description", nullptr}, {"visibility", "space_members"}};
    // The bad field is laid over a form that would otherwise do, so it alone can cause the
    // refusal. With {"visibility": "friends"} the form sent is name "New", description null and
    // visibility "friends".
    for (const auto& [key, value] : c.form.items()) created[key] = value;
    Answer made = club.post("sandbox", "/v1/spaces", created);
    EXPECT_EQ(made.status, 422) << created.dump() << ": " << made.text;
  }
  // A new space needs its name even when the form leaves it out.
  EXPECT_EQ(club.post("sandbox", "/v1/spaces", JSON::object()).status, 422);
  EXPECT_EQ(club.get("sandbox", club.path()).body["data"], before);
  // The total would be above 2 if one of the refused forms had made a space after all.
  EXPECT_EQ(club.get("sandbox", "/v1/spaces").body["pagination"]["total"], 2);  // Film Club and Book Club
}

TEST(SpaceForms, TheListIsSearchedSortedAndPaged) {
  SpaceClub club;
  struct Case {
    std::string query;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"Book Club", "Film Club"}},
      {"?search=film", {"Film Club"}},
      {"?sort=members", {"Book Club", "Film Club"}},  // 4 members before 2
      {"?sort=members&direction=asc", {"Film Club", "Book Club"}},
      {"?sort=recent", {"Book Club", "Film Club"}},
      {"?per_page=1&page=2", {"Film Club"}},
  };
  for (const auto& c : cases) {
    Answer list = club.get("sandbox", "/v1/spaces" + c.query);
    // A failed request ends the test here, since the loop below needs the list in data.
    ASSERT_EQ(list.status, 200) << c.query << ": " << list.text;
    std::vector<std::string> names;
    for (const auto& space : list.body["data"]) names.push_back(space["name"]);
    EXPECT_EQ(names, c.names) << c.query;
  }
  // An unknown sort key is refused, not quietly replaced by the default order.
  EXPECT_EQ(club.get("sandbox", "/v1/spaces?sort=size").status, 422);
}

}  // namespace
}  // namespace plovrin::sandbox
