// Who may do what in a space, over HTTP: each route of a space against its owner, an admin, a
// member and a stranger; a space seen by everyone or by link, read by a visitor; and the limits
// on changing the owner and the admins.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

// The smallest PNG: enough for the sandbox to know it as an image.
const std::string kRightsPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1F\x15\xC4\x89",
                             33);

struct Expected {
  int owner, admin, member, stranger;
};

TEST(SpaceRights, EachRoleMayDoWhatItsRoleAllowsAndAStrangerFindsNothing) {
  // A route's path may need something to exist first: a waiting invitation, a link.
  using Prepare = std::function<std::string(SpaceClub&)>;
  auto at = [](std::string rest) { return [rest](SpaceClub& c) { return c.path(rest); }; };
  Prepare pendingInvitation = [](SpaceClub& c) { return c.path("/invitations/" + c.invite("noor")); };
  Prepare link = [](SpaceClub& c) {
    return c.path("/invite-links/" + c.post("sandbox", c.path("/invite-links")).body["data"].value("id", ""));
  };
  struct Case {
    const char* method;  // MULTIPART: a POST of the picture
    Prepare path;
    JSON body;
    Expected expected;
  } cases[] = {
      {"GET", at(""), {}, {200, 200, 200, 404}},
      {"GET", at("/edit"), {}, {200, 200, 403, 404}},
      {"PUT", at(""), {{"description", "Long books, slowly."}}, {200, 200, 403, 404}},
      {"DELETE", at(""), {}, {200, 403, 403, 404}},
      {"DELETE", at("/membership"), {}, {403, 200, 200, 404}},
      {"GET", at("/feed"), {}, {200, 200, 200, 404}},
      {"GET", at("/members"), {}, {200, 200, 200, 404}},
      {"PUT", at("/members/jules"), {{"role", "admin"}}, {200, 200, 403, 404}},
      {"DELETE", at("/members/jules"), {}, {200, 200, 403, 404}},
      {"PUT", at("/members/sandbox"), {{"role", "member"}}, {403, 403, 403, 404}},
      {"DELETE", at("/members/sandbox"), {}, {403, 403, 403, 404}},
      {"POST", at("/invitations"), {{"username", "noor"}}, {201, 201, 403, 404}},
      {"DELETE", pendingInvitation, {}, {200, 200, 403, 404}},
      {"POST", at("/invite-links"), {{"expires_in_days", 7}}, {201, 201, 403, 404}},
      {"GET", at("/invite-links"), {}, {200, 200, 403, 404}},
      {"DELETE", link, {}, {200, 200, 403, 404}},
      {"MULTIPART", at("/avatar"), {}, {200, 200, 403, 404}},
      {"DELETE", at("/avatar"), {}, {200, 200, 403, 404}},
  };
  for (const auto& c : cases) {
    // Refusals change nothing, so the next role tries on the same club; after a success it
    // tries on a new one, since the success may change what it finds.
    std::unique_ptr<SpaceClub> club;
    std::string path;
    for (const auto& [who, status] :
         {std::pair{"kit", c.expected.stranger}, std::pair{"robin", c.expected.member},
          std::pair{"ash", c.expected.admin}, std::pair{"sandbox", c.expected.owner}}) {
      if (!club) {
        club = std::make_unique<SpaceClub>();
        path = c.path(*club);
      }
      Answer answer = std::string(c.method) == "MULTIPART"
                          ? club->multipart(who, path, {{"avatar", kRightsPng, "club.png", "image/png"}})
                          : club->send(who, c.method, path, c.body);
      EXPECT_EQ(answer.status, status) << c.method << " " << path << " as " << who << ": " << answer.text;
      if (answer.status < 300) {
        club.reset();
      } else {
        EXPECT_FALSE(answer.body.value("message", "").empty()) << answer.text;  // a refusal says why
      }
    }
  }
}

TEST(SpaceRights, TheOwnerCannotLeaveAndIsToldToHandTheSpaceOver) {
  SpaceClub club;
  Answer refused = club.del("sandbox", club.path("/membership"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_NE(refused.body.value("message", "").find("hand it over"), std::string::npos) << refused.text;
  EXPECT_EQ(club.get("sandbox", club.path("/members")).body["canLeave"], false);
  EXPECT_EQ(club.get("robin", club.path("/members")).body["canLeave"], true);

  // A member who leaves no longer finds the space.
  EXPECT_EQ(club.del("robin", club.path("/membership")).status, 200);
  EXPECT_EQ(club.get("robin", club.path()).status, 404);
  JSON robinsSpaces = club.get("robin", "/v1/spaces").body["data"];
  for (const auto& space : robinsSpaces) EXPECT_NE(space["id"], club.club);
}

TEST(SpaceRights, AnAdminChangesMembersButOnlyTheOwnerChangesAnAdmin) {
  SpaceClub club;
  ASSERT_EQ(club.put("sandbox", club.path("/members/jules"), {{"role", "admin"}}).status, 200);
  // Two admins cannot take each other's rights away.
  EXPECT_EQ(club.put("ash", club.path("/members/jules"), {{"role", "member"}}).status, 403);
  EXPECT_EQ(club.del("ash", club.path("/members/jules")).status, 403);
  EXPECT_EQ(club.put("ash", club.path("/members/ash"), {{"role", "member"}}).status, 403);
  // The owner can; an admin may take themselves out.
  EXPECT_EQ(club.put("sandbox", club.path("/members/jules"), {{"role", "member"}}).status, 200);
  EXPECT_EQ(club.del("ash", club.path("/members/ash")).status, 200);

  JSON members = club.get("sandbox", club.path("/members")).body["members"];
  std::map<std::string, std::string> roles;
  for (const auto& m : members) roles[m["username"]] = m["role"];
  EXPECT_EQ(roles, (std::map<std::string, std::string>{
                       {"sandbox", "owner"}, {"robin", "member"}, {"jules", "member"}}));

  // A role is admin or member; the member must be one.
  struct Case {
    std::string who;
    JSON body;
    int status;
  } cases[] = {
      {"robin", {{"role", "owner"}}, 422},  {"robin", {{"role", "Admin"}}, 422},
      {"robin", {{"role", 1}}, 422},        {"robin", JSON::object(), 422},
      {"kit", {{"role", "admin"}}, 404},    {"nobody", {{"role", "admin"}}, 404},
      {"@robin", {{"role", "admin"}}, 200},
  };
  for (const auto& c : cases) {
    Answer answer = club.put("sandbox", club.path("/members/" + c.who), c.body);
    EXPECT_EQ(answer.status, c.status) << c.who << " " << c.body.dump() << ": " << answer.text;
  }
}

TEST(SpaceRights, ASpaceSeenByEveryoneOrByLinkIsReadByVisitorsWhoMayDoNothingElse) {
  SpaceClub club;
  for (const char* visibility : {"everyone", "unlisted", "space_members"}) {
    ASSERT_EQ(club.put("sandbox", club.path(), {{"visibility", visibility}}).status, 200);
    bool visible = std::string(visibility) != "space_members";
    Answer view = club.get("kit", club.path());
    ASSERT_EQ(view.status, visible ? 200 : 404) << visibility << ": " << view.text;
    if (visible) {
      EXPECT_EQ(view.body["data"]["role"], "") << visibility;
      EXPECT_EQ(view.body["data"]["membersCount"], 4);
    }
    int refused = visible ? 403 : 404;
    EXPECT_EQ(club.get("kit", club.path("/members")).status, refused) << visibility;
    EXPECT_EQ(club.get("kit", club.path("/edit")).status, refused) << visibility;
    EXPECT_EQ(club.post("kit", club.path("/invitations"), {{"username", "kit"}}).status, refused)
        << visibility;
    EXPECT_EQ(club.del("kit", club.path("/membership")).status, refused) << visibility;
    // It is not among the visitor's spaces.
    EXPECT_EQ(club.get("kit", "/v1/spaces").body["data"], JSON::array()) << visibility;
  }
}

}  // namespace
}  // namespace plovrin::sandbox
