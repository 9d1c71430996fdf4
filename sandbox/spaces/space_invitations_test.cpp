// Invitations to a space over HTTP: who may be invited, what the invitee is told and sees,
// accepting, declining and withdrawing, and that an invitation is its invitee's alone.
#include <gtest/gtest.h>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

TEST(SpaceInvitations, OnlyAPersonWithAnAccountWhoIsNeitherMemberNorInvitedIsInvited) {
  SpaceClub club;
  club.invite("noor");
  struct Case {
    JSON body;
    const char* says;  // in the field message of "username"
  } cases[] = {
      {{{"username", "nobody"}}, "no one"},
      {{{"username", ""}}, "required"},
      {JSON::object(), "required"},
      {{{"username", "@"}}, "no one"},
      {{{"username", 7}}, "text"},
      {{{"username", "robin"}}, "already a member"},
      {{{"username", "SANDBOX"}}, "already a member"},
      {{{"username", "noor"}}, "already invited"},
  };
  for (const auto& c : cases) {
    Answer refused = club.post("ash", club.path("/invitations"), c.body);
    EXPECT_EQ(refused.status, 422) << c.body.dump();
    std::string message = refused.body["errors"].value("username", JSON::array({""}))[0];
    EXPECT_NE(message.find(c.says), std::string::npos) << c.body.dump() << ": " << refused.text;
  }
  EXPECT_EQ(club.get("sandbox", club.path("/members")).body["pendingInvitations"].size(), 1u);
}

TEST(SpaceInvitations, TheInviteeIsToldAndJoinsByAccepting) {
  SpaceClub club;
  Answer sent = club.post("ash", club.path("/invitations"), {{"username", "@Kit"}});
  ASSERT_EQ(sent.status, 201) << sent.text;
  JSON invitation = sent.body["data"];
  EXPECT_EQ(invitation["spaceName"], "Book Club");
  EXPECT_EQ(invitation["inviterName"], "Ash Moreno");
  EXPECT_EQ(invitation["inviteeName"], "Kit Lindqvist");
  EXPECT_EQ(invitation["inviteeUsername"], "kit");
  std::string id = invitation["id"];

  JSON news = club.get("kit", "/v1/notifications").body["data"][0];
  EXPECT_EQ(news["type"], "space_invitation");
  EXPECT_EQ(news["message"], "Ash Moreno invited you to Book Club.");

  // Managers see it waiting among the members, other members do not; the invitee finds it in
  // their own list.
  EXPECT_EQ(club.get("sandbox", club.path("/members")).body["pendingInvitations"][0]["id"], id);
  EXPECT_EQ(club.get("robin", club.path("/members")).body["pendingInvitations"], JSON::array());
  JSON waiting = club.get("kit", "/v1/space-invitations").body["data"];
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0], invitation);
  EXPECT_EQ(club.get("robin", "/v1/space-invitations").body["data"], JSON::array());

  // Nobody else can answer it.
  EXPECT_EQ(club.post("robin", "/v1/space-invitations/" + id + "/accept").status, 404);
  EXPECT_EQ(club.post("noor", "/v1/space-invitations/" + id + "/decline").status, 404);

  Answer accepted = club.post("kit", "/v1/space-invitations/" + id + "/accept");
  ASSERT_EQ(accepted.status, 200) << accepted.text;
  EXPECT_EQ(accepted.body["message"], "You joined Book Club.");
  EXPECT_EQ(accepted.body["data"]["role"], "member");
  EXPECT_EQ(accepted.body["data"]["membersCount"], 5);
  EXPECT_EQ(club.get("kit", club.path()).status, 200);
  EXPECT_EQ(club.get("kit", "/v1/space-invitations").body["data"], JSON::array());
  EXPECT_EQ(club.get("sandbox", club.path("/members")).body["pendingInvitations"], JSON::array());
  // An invitation is answered once.
  EXPECT_EQ(club.post("kit", "/v1/space-invitations/" + id + "/accept").status, 404);
}

TEST(SpaceInvitations, DecliningOrWithdrawingEndsTheInvitationWithoutJoining) {
  SpaceClub club;
  std::string declined = club.invite("kit");
  Answer answer = club.post("kit", "/v1/space-invitations/" + declined + "/decline");
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(club.get("kit", club.path()).status, 404);
  EXPECT_EQ(club.post("kit", "/v1/space-invitations/" + declined + "/accept").status, 404);

  // Declined, the person may be invited again; withdrawn, the invitation cannot be accepted.
  std::string withdrawn = club.invite("kit");
  EXPECT_EQ(club.del("robin", club.path("/invitations/" + withdrawn)).status, 403);
  EXPECT_EQ(club.del("ash", club.path("/invitations/" + withdrawn)).status, 200);
  EXPECT_EQ(club.del("ash", club.path("/invitations/" + withdrawn)).status, 404);
  EXPECT_EQ(club.get("kit", "/v1/space-invitations").body["data"], JSON::array());
  EXPECT_EQ(club.post("kit", "/v1/space-invitations/" + withdrawn + "/accept").status, 404);
  EXPECT_EQ(club.get("kit", club.path()).status, 404);

  // An invitation of one space is not withdrawn through another.
  std::string film = club.get("sandbox", "/v1/spaces?search=film").body["data"][0]["id"];
  std::string waiting = club.invite("kit");
  EXPECT_EQ(club.del("sandbox", "/v1/spaces/" + film + "/invitations/" + waiting).status, 404);
  EXPECT_EQ(club.get("kit", "/v1/space-invitations").body["data"].size(), 1u);
}

}  // namespace
}  // namespace plovrin::sandbox
