// Deleting a space over HTTP: it goes for good, with no trash item, and its library (the
// categories, topics, ratings, notes and collections in it) goes with it for every member,
// while their own libraries stay.
#include <gtest/gtest.h>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

TEST(SpaceDeletion, DeletingASpaceTakesItsLibraryWithItAndLeavesOwnLibrariesAlone) {
  TestSandbox sandbox{{}, true};
  SignIn robin = sandbox.signIn("robin");
  SignIn owner = sandbox.signIn();
  std::string film = sandbox.get("/v1/spaces").body["data"][0]["id"];
  std::string picks = sandbox.get("/v1/spaces/" + film + "/categories").body["data"][0]["id"];
  std::string canon = sandbox.get("/v1/spaces/" + film + "/collections").body["data"][0]["id"];
  JSON topics = sandbox.get("/v1/categories/" + picks + "/topics").body["data"];
  std::string days = idNamed(topics, "Perfect Days"), driveMyCar = idNamed(topics, "Drive My Car");
  ASSERT_EQ(sandbox.get(topicPath(picks, driveMyCar)).body["data"]["tracking"]["status"], "planned");
  JSON invited = sandbox.post("/v1/spaces/" + film + "/invitations", {{"username", "kit"}}).body["data"];
  std::string link = sandbox.post("/v1/spaces/" + film + "/invite-links", JSON::object()).body["data"]["url"];
  size_t ownCategories = sandbox.get("/v1/categories").body["data"].size();

  sandbox.token = robin.access;
  EXPECT_EQ(sandbox.del("/v1/spaces/" + film).status, 403);  // a member may not
  sandbox.token = owner.access;
  Answer deleted = sandbox.del("/v1/spaces/" + film);
  ASSERT_EQ(deleted.status, 200) << deleted.text;
  EXPECT_EQ(deleted.header("Plovrin-Trash-Item"), "");  // for good
  EXPECT_FALSE(deleted.body.value("message", "").empty());

  for (const auto& token : {owner.access, robin.access}) {
    sandbox.token = token;
    EXPECT_EQ(sandbox.get("/v1/spaces").body["data"], JSON::array());
    for (const std::string& path :
         {"/v1/spaces/" + film, "/v1/spaces/" + film + "/members", "/v1/spaces/" + film + "/categories",
          "/v1/categories/" + picks, topicPath(picks, days), topicPath(picks, days, "/notes"),
          "/v1/collections/" + canon}) {
      EXPECT_EQ(sandbox.get(path).status, 404) << path;
    }
    JSON categories = sandbox.get("/v1/categories").body["data"];
    JSON collections = sandbox.get("/v1/collections").body["data"];
    JSON queue = sandbox.get("/v1/tracking").body["items"];
    for (const auto& category : categories) EXPECT_NE(category["id"], picks);
    for (const auto& collection : collections) EXPECT_NE(collection["id"], canon);
    // What was planned in the space is no longer in the queue.
    for (const auto& item : queue) EXPECT_NE(item["name"], "Drive My Car");
  }
  sandbox.token = owner.access;
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), ownCategories);

  // Nobody joins it any more, by invitation or by link.
  sandbox.signIn("kit");
  EXPECT_EQ(sandbox.get("/v1/space-invitations").body["data"], JSON::array());
  EXPECT_EQ(
      sandbox.post("/v1/space-invitations/" + invited["id"].get<std::string>() + "/accept", JSON::object())
          .status,
      404);
  Answer joined =
      sandbox.post("/v1/space-invite-links/accept", {{"token", link.substr(link.rfind('/') + 1)}});
  EXPECT_EQ(joined.status, 404) << joined.text;
  // Deleting it again finds nothing.
  sandbox.token = owner.access;
  EXPECT_EQ(sandbox.del("/v1/spaces/" + film).status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
