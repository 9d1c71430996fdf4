// Invite links over HTTP: making one (its address shown once), the limits on days and uses,
// looking at the space a link leads to, joining with it, and links that expired, were used up
// or were revoked.
#include <gtest/gtest.h>

#include "sandbox/server/clock.h"
#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

class SpaceInviteLinks : public ::testing::Test {
 public:
  // Makes a link as ash; its record, with the address.
  JSON makeLink(const JSON& limits) {
    Answer made = club.post("ash", club.path("/invite-links"), limits);
    EXPECT_EQ(made.status, 201) << made.text;
    return made.body["data"];
  }

  static std::string tokenOf(const JSON& link) {
    std::string url = link.value("url", "");
    return url.substr(url.rfind('/') + 1);
  }

  Answer join(const std::string& who, const std::string& token) {
    return club.post(who, "/v1/space-invite-links/accept", {{"token", token}});
  }
  Answer preview(const std::string& who, const std::string& token) {
    return club.post(who, "/v1/space-invite-links/preview", {{"token", token}});
  }

  JSON workingLinks() { return club.get("sandbox", club.path("/invite-links")).body["data"]; }

  SpaceClub club;
};

TEST_F(SpaceInviteLinks, ALinkShowsItsAddressOnceAndLetsItsHolderLookAndJoin) {
  JSON link = makeLink({{"expires_in_days", 7}, {"max_uses", 10}});
  std::string url = link["url"];
  EXPECT_EQ(url.rfind(club.sandbox.baseURL() + "/space-invite-links/", 0), 0u) << url;
  std::string token = tokenOf(link);
  EXPECT_GE(token.size(), 32u);
  EXPECT_EQ(link["creatorUsername"], "ash");
  EXPECT_EQ(link["maxUses"], 10);
  EXPECT_EQ(link["usesCount"], 0);
  EXPECT_EQ(link["expiresAt"], isoTime(club.sandbox.now() + 7 * 24 * 3600));

  // Listed without its address, which nothing gives again.
  JSON listed = workingLinks();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].contains("url"));
  EXPECT_EQ(listed[0]["id"], link["id"]);
  EXPECT_EQ(listed[0].dump().find(token), std::string::npos);

  // The space is seen only by its members, yet the link's holder may look at it.
  Answer looked = preview("kit", token);
  ASSERT_EQ(looked.status, 200) << looked.text;
  EXPECT_EQ(looked.body["data"], JSON({{"id", club.club},
                                       {"name", "Book Club"},
                                       {"description", nullptr},
                                       {"membersCount", 4},
                                       {"inviterName", "Ash Moreno"},
                                       {"isMember", false}}));
  EXPECT_EQ(club.get("kit", club.path()).status, 404);  // looking is not joining

  // A waiting invitation is answered by joining through a link.
  club.invite("kit");
  Answer joined = join("kit", token);
  ASSERT_EQ(joined.status, 200) << joined.text;
  EXPECT_EQ(joined.body["message"], "You joined Book Club.");
  EXPECT_EQ(joined.body["data"]["role"], "member");
  EXPECT_EQ(club.get("kit", "/v1/space-invitations").body["data"], JSON::array());
  EXPECT_EQ(preview("kit", token).body["data"]["isMember"], true);

  // Joining twice is no error, and does not use the link again.
  Answer again = join("kit", token);
  EXPECT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["message"], "You are already a member of Book Club.");
  EXPECT_EQ(workingLinks()[0]["usesCount"], 1);
}

TEST_F(SpaceInviteLinks, ALinkStopsWhenItExpiresIsUsedUpOrIsRevoked) {
  std::string week = tokenOf(makeLink({{"expires_in_days", 7}}));
  std::string once = tokenOf(makeLink({{"max_uses", 1}}));
  JSON revokedLink = makeLink({{"expires_in_days", nullptr}, {"max_uses", nullptr}});
  std::string revoked = tokenOf(revokedLink);
  ASSERT_EQ(workingLinks().size(), 3u);

  EXPECT_EQ(join("kit", once).status, 200);
  ASSERT_EQ(club.del("sandbox", club.path("/invite-links/" + revokedLink["id"].get<std::string>())).status,
            200);
  club.sandbox.advance(7 * 24 * 3600 - 1);
  club.forgetSignIns();
  EXPECT_EQ(preview("noor", week).status, 200);  // a second before its end it still works
  club.sandbox.advance(1);

  struct Case {
    std::string token;
    int status;
    const char* says;
  } cases[] = {
      {week, 410, "expired"},    {once, 410, "used"},
      {revoked, 410, "revoked"}, {"no-such-token", 404, "no such"},
      {"", 422, "required"},
  };
  for (const auto& c : cases) {
    for (const auto& answer : {preview("noor", c.token), join("noor", c.token)}) {
      EXPECT_EQ(answer.status, c.status) << c.token << ": " << answer.text;
      EXPECT_NE(answer.text.find(c.says), std::string::npos) << c.token << ": " << answer.text;
    }
  }
  EXPECT_EQ(club.get("noor", club.path()).status, 404);
  EXPECT_EQ(workingLinks(), JSON::array());
  // A member following a link that no longer works is still told they belong.
  EXPECT_EQ(join("kit", once).body["message"], "You are already a member of Book Club.");
}

TEST_F(SpaceInviteLinks, DaysAndUsesAreJudgedAndNullMeansNoLimit) {
  struct Case {
    JSON limits;
    int status;
    const char* field;
  } cases[] = {
      {{{"expires_in_days", 5}}, 422, "expires_in_days"},
      {{{"expires_in_days", 0}}, 422, "expires_in_days"},
      {{{"expires_in_days", "week"}}, 422, "expires_in_days"},
      {{{"expires_in_days", 1.5}}, 422, "expires_in_days"},
      {{{"max_uses", 0}}, 422, "max_uses"},
      {{{"max_uses", -3}}, 422, "max_uses"},
      {{{"max_uses", 100001}}, 422, "max_uses"},
      {{{"expires_in_days", 30}}, 201, ""},
      {{{"expires_in_days", 1}, {"max_uses", 1}}, 201, ""},
      {JSON::object(), 201, ""},
  };
  for (const auto& c : cases) {
    Answer answer = club.post("sandbox", club.path("/invite-links"), c.limits);
    EXPECT_EQ(answer.status, c.status) << c.limits.dump() << ": " << answer.text;
    if (c.status == 422) {
      EXPECT_TRUE(answer.body["errors"].contains(c.field)) << answer.text;
    }
  }
  JSON never = workingLinks().back();
  EXPECT_EQ(never["expiresAt"], nullptr);
  EXPECT_EQ(never["maxUses"], nullptr);
  EXPECT_EQ(club.del("sandbox", club.path("/invite-links/link-nothing")).status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
