// Spaces and collections, read from the demo library: what each member sees, and the lists
// that name resolution walks through.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// GoogleTest builds a new fixture for each test, so what one test creates or whom it signs in does
// not reach the next. The tests make none of the Film Club data they start from.
class Spaces : public ::testing::Test {
 public:
  TestSandbox sandbox{{}, true};
};

// Reads one space three ways as its owner (list, single record, member list), then signs in as
// Robin to see the same space with another role. Each sign-in decides whom the later requests
// speak for.
TEST_F(Spaces, MembersSeeTheSpaceWithTheirRoleAndItsCounts) {
  sandbox.signIn();
  Answer spaces = sandbox.get("/v1/spaces");
  ASSERT_EQ(spaces.status, 200) << spaces.text;
  ASSERT_EQ(spaces.body["data"].size(), 1u);
  JSON club = spaces.body["data"][0];
  EXPECT_EQ(club["name"], "Film Club");
  EXPECT_EQ(club["role"], "owner");
  EXPECT_EQ(club["visibility"], "space_members");
  EXPECT_EQ(club["membersCount"], 2);
  EXPECT_EQ(club["categoriesCount"], 1);
  EXPECT_EQ(club["topicsCount"], 2);
  EXPECT_EQ(club["collectionsCount"], 1);
  EXPECT_EQ(spaces.body["pagination"]["total"], 1);
  // Compares whole records: the list and the single read both render through spaceRecordJSON, so a
  // field given to only one of them would fail here.
  EXPECT_EQ(sandbox.get("/v1/spaces/" + club["id"].get<std::string>()).body["data"], club);

  Answer members = sandbox.get("/v1/spaces/" + club["id"].get<std::string>() + "/members");
  ASSERT_EQ(members.body["members"].size(), 2u);
  // Checked by position, so the order of the member list is part of what is tested: the owner
  // comes first.
  EXPECT_EQ(members.body["members"][0]["username"], "sandbox");
  EXPECT_EQ(members.body["members"][0]["role"], "owner");
  EXPECT_EQ(members.body["members"][0]["isCurrentUser"], true);
  EXPECT_EQ(members.body["members"][1]["role"], "member");
  EXPECT_EQ(members.body["members"][1]["ratings"], 2);
  // An empty array is expected; a missing key would read as null and fail the comparison.
  EXPECT_EQ(members.body["pendingInvitations"], JSON::array());
  EXPECT_EQ(members.body["canManageMembers"], true);
  // Agrees with leaveSpace, which refuses the owner.
  EXPECT_EQ(members.body["canLeave"], false);  // the owner

  sandbox.signIn("robin");
  EXPECT_EQ(sandbox.get("/v1/spaces").body["data"][0]["role"], "member");
  EXPECT_EQ(sandbox.get("/v1/spaces/nowhere-abcdef").status, 404);
}

// Robin is a plain member who did not make Club Picks. The refusals at the end depend on that,
// while the reads and the new category show what a plain member may do.
TEST_F(Spaces, ASpacesCategoriesAndCollectionsAreListedApartFromOwnOnes) {
  sandbox.signIn("robin");
  std::string club = sandbox.get("/v1/spaces").body["data"][0]["id"];
  // The space's things are under the space, not in Robin's own library.
  JSON own = sandbox.get("/v1/categories").body["data"];
  for (const auto& category : own) EXPECT_NE(category["name"], "Club Picks");
  JSON categories = sandbox.get("/v1/spaces/" + club + "/categories").body["data"];
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]["spaceId"], club);
  EXPECT_EQ(categories[0]["visibility"], "space_members");
  JSON collections = sandbox.get("/v1/spaces/" + club + "/collections").body["data"];
  // The id is copied from the reply because it is not known beforehand. Everything else must match
  // exactly, so a second collection or an extra field would fail.
  EXPECT_EQ(collections, JSON::array({{{"id", collections[0]["id"]},
                                       {"name", "Club canon"},
                                       {"topicsCount", 1},
                                       {"isSmart", false},
                                       {"visibility", "space_members"}}}));

  // A member creates a category in the space; a private one has no meaning there.
  JSON form = sandbox.get("/v1/categories/create?space=" + club).body["form"];
  // Passing the space to the form already sets the visibility that suits it. The form is then sent
  // back as the request body.
  EXPECT_EQ(form["visibility"], "space_members");
  form["name"] = "Shorts";
  form["visibility"] = "private";
  EXPECT_EQ(sandbox.post("/v1/spaces/" + club + "/categories", form).status, 422);
  // Only the visibility changes between the two posts, so the 422 above can be put down to
  // "private" alone.
  form["visibility"] = "unlisted";
  EXPECT_EQ(sandbox.post("/v1/spaces/" + club + "/categories", form).status, 201);
  // A topic of the space's category names the space; changing the category is for its maker
  // and the space's admins.
  std::string picks = idNamed(categories, "Club Picks");
  std::string days = idNamed(sandbox.get("/v1/categories/" + picks + "/topics").body["data"], "Perfect Days");
  // The space stands beside "data" in the topic's reply, not inside it.
  EXPECT_EQ(sandbox.get(topicPath(picks, days)).body["space"]["id"], club);
  // The answer is 403 and not 404, since Robin may read this category and just may not change it.
  EXPECT_EQ(sandbox.get("/v1/categories/" + picks + "/edit").status, 403);
  EXPECT_EQ(sandbox.del("/v1/categories/" + picks).status, 403);
}

// Pins names, counts and scores of the demo library; a change to that data has to be matched here.
TEST_F(Spaces, TheDemoLibraryHasScalesHistoriesTrackingAndCollections) {
  sandbox.signIn();
  JSON categories = sandbox.get("/v1/categories").body["data"];
  ASSERT_EQ(categories.size(), 3u);
  std::string films = idNamed(categories, "Films"), games = idNamed(categories, "Games");
  JSON gamesDetail = sandbox.get("/v1/categories/" + games).body["data"];
  EXPECT_EQ(gamesDetail["scaleMax"], 100);
  EXPECT_EQ(gamesDetail["dimensions"].size(), 3u);

  std::string pastLives =
      idNamed(sandbox.get("/v1/categories/" + films + "/topics").body["data"], "Past Lives");
  JSON topic = sandbox.get(topicPath(films, pastLives)).body["data"];
  ASSERT_EQ(topic["ratings"].size(), 2u);
  // The order is checked by position, and 8.5 shows that half points survive storing and
  // rendering.
  EXPECT_EQ(topic["ratings"][0]["score"], 9);  // the newer one first
  EXPECT_EQ(topic["ratings"][1]["score"], 8.5);

  std::string hades = idNamed(sandbox.get("/v1/categories/" + games + "/topics").body["data"], "Hades");
  JSON rating = sandbox.get(topicPath(games, hades)).body["data"]["ratings"][0];
  EXPECT_EQ(rating["dimensions"].size(), 3u);
  // The weighted sum is 240 + 380 + 180 = 800; divided by the total weight of 9 it is 88.88...,
  // which is given to one decimal.
  EXPECT_EQ(rating["score"], 88.9);  // (80*3 + 95*4 + 90*2) / 9

  // Tracking answers with "items" where the other lists here use "data".
  EXPECT_EQ(sandbox.get("/v1/tracking?status=in_progress").body["items"].size(), 2u);
  JSON collections = sandbox.get("/v1/collections").body["data"];
  EXPECT_EQ(collections.size(), 2u);
  EXPECT_EQ(collections[0]["name"], "Favourites");
  EXPECT_EQ(collections[1]["isSmart"], true);
  // Asks for at least three notes without fixing the number.
  EXPECT_GT(sandbox.get(topicPath(films, pastLives, "/notes")).body["data"].size(), 2u);
}

}  // namespace
}  // namespace plovrin::sandbox
