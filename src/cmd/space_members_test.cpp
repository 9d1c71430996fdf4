// Who belongs to a space, against a fake service: members and roles, invitations, invite links
// and joining.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Adds nothing to CommandTest; it only gives these tests a suite name of their own.
struct SpaceMembers : CommandTest {};

TEST_F(SpaceMembers, ListShowsMembersThenPendingInvitations) {
  // The answers are used in order, the first by the table run and the second by the -q run. Robin
  // has no joinedAt in the first, and the second leaves out role, ratings and invitations, so
  // absent fields are covered too.
  service.onSequence(
      "GET", "/v1/spaces/film-club-c1c1c1/members",
      {FakeService::json(200, R"({"members": [
                        {"name": "Sandbox User", "username": "sandbox", "role": "owner", "ratings": 12,
                         "joinedAt": "2026-01-05T09:00:00Z"},
                        {"name": "Robin Vale", "username": "robin", "role": "member", "ratings": 3}],
                        "pendingInvitations": [{"id": "inv-1", "spaceName": "Film Club",
                          "inviterName": "Sandbox User", "inviteeName": "Kit", "inviteeUsername": "kit"}]})"),
       FakeService::json(200, R"({"members": [{"name": "Robin Vale", "username": "robin"}]})")});
  auto result = run({"spaces", "members", "list", "film-club-c1c1c1"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Robin's missing date leaves an empty cell, but the padding after the ratings column stays. The
  // blank line separates the two tables, and the "@" appears only in the invitations.
  EXPECT_EQ(result.out,
            "USERNAME  NAME          ROLE    RATINGS  JOINED\n"
            "sandbox   Sandbox User  owner   12       2026-01-05\n"
            "robin     Robin Vale    member  3        \n"
            "\n"
            "INVITATION  SPACE      FROM          TO\n"
            "inv-1       Film Club  Sandbox User  @kit\n");
  // Quiet output is the username alone, with no heading and nothing about invitations.
  auto quiet = run({"spaces", "members", "list", "film-club-c1c1c1", "-q"});
  EXPECT_EQ(quiet.out, "robin\n");
}

TEST_F(SpaceMembers, RolesAndRemovalTakeTheUsernameAsTyped) {
  // The "@" must survive into the path here, while the invite test expects it to be stripped from
  // the body.
  service.on("PUT", "/v1/spaces/film-club-c1c1c1/members/@robin", FakeService::json(200, "{}"));
  // The slash in "a/b" has to be escaped as %2F, or it would split the username into two path
  // segments. This answer also has a message, which must win over the fallback "Removed.".
  service.on("DELETE", "/v1/spaces/film-club-c1c1c1/members/a%2Fb",
             FakeService::json(200, R"({"message": "Gone."})"));
  auto role = run({"spaces", "members", "role", "film-club-c1c1c1", "@robin", "admin"});
  ASSERT_EQ(role.code, 0) << role.err;
  EXPECT_EQ(role.out, "Role changed.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"role": "admin"})"));
  auto removed = run({"spaces", "members", "remove", "film-club-c1c1c1", "a/b"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "Gone.\n");
}

TEST_F(SpaceMembers, InviteAndTheInvitationsToAnswer) {
  // One answer serves both invites below. It has no message, so the first prints the fallback, and
  // the second prints the ID because of -q.
  service.on("POST", "/v1/spaces/film-club-c1c1c1/invitations",
             FakeService::json(201, R"({"data": {"id": "inv-7",
    "spaceName": "Film Club", "inviterName": "Sandbox User", "inviteeName": "Robin",
      "inviteeUsername": "robin"}})"));
  auto invited = run({"spaces", "invite", "film-club-c1c1c1", "@robin"});
  ASSERT_EQ(invited.code, 0) << invited.err;
  EXPECT_EQ(invited.out, "Invitation sent.\n");
  // Typed as "@robin", sent as "robin".
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"username": "robin"})"));
  EXPECT_EQ(run({"spaces", "invite", "film-club-c1c1c1", "robin", "-q"}).out, "inv-7\n");

  service.on("GET", "/v1/space-invitations", FakeService::json(200, R"({"data": [{"id": "inv-9",
    "spaceName": "Book club", "inviterName": "Robin Vale", "inviteeName": "Sandbox User",
    "inviteeUsername": "sandbox"}]})"));
  auto listed = run({"spaces", "invitations", "list"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "INVITATION  SPACE      FROM        TO\n"
            "inv-9       Book club  Robin Vale  @sandbox\n");

  // Empty answers carry no message, so the three lines expected below are the commands' own
  // fallback texts.
  service.on("POST", "/v1/space-invitations/inv-9/accept", FakeService::json(200, "{}"));
  service.on("POST", "/v1/space-invitations/inv-9/decline", FakeService::json(200, "{}"));
  service.on("DELETE", "/v1/spaces/film-club-c1c1c1/invitations/inv-7", FakeService::json(200, "{}"));
  EXPECT_EQ(run({"spaces", "invitations", "accept", "inv-9"}).out, "You joined the space.\n");
  EXPECT_EQ(run({"spaces", "invitations", "decline", "inv-9"}).out, "Invitation declined.\n");
  EXPECT_EQ(run({"spaces", "invitations", "cancel", "film-club-c1c1c1", "inv-7"}).out,
            "Invitation withdrawn.\n");
}

TEST_F(SpaceMembers, LinksAreMadeListedAndRevoked) {
  // The first answer has a message as well as an address, to prove that the address is still what
  // gets printed. The second has no address at all.
  service.onSequence("POST", "/v1/spaces/film-club-c1c1c1/invite-links",
                     {FakeService::json(201, R"({"message": "Link made.", "data": {"id": "lnk-1",
                        "url": "https://plovrin.app/space-invite-links/q7Zk2mW9xR4t"}})"),
                      FakeService::json(201, R"({"data": {"id": "lnk-2"}})")});
  auto made = run({"spaces", "links", "create", "film-club-c1c1c1", "--uses", "10"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.out, "https://plovrin.app/space-invite-links/q7Zk2mW9xR4t\n");
  // Only --uses was given, so the days stay 0 and are sent as null.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"expires_in_days": null, "max_uses": 10})"));
  // An explicit 0 passes the check for 1, 7 or 30 days. With no address in the answer, the quiet
  // line is empty but the command still succeeds.
  auto noAddress = run({"spaces", "links", "create", "film-club-c1c1c1", "--days", "0", "-q"});
  EXPECT_EQ(noAddress.code, 0);
  EXPECT_EQ(noAddress.out, "\n");

  // The two links cover opposite cases: lnk-1 has a null expiry and a limit of 10, so "never" and
  // "0/10"; lnk-3 has an expiry and no limit, so a date and a plain 4.
  service.on("GET", "/v1/spaces/film-club-c1c1c1/invite-links", FakeService::json(200, R"({"data": [
    {"id": "lnk-1", "creatorUsername": "sandbox", "createdAt": "2026-12-01T10:00:00Z", "expiresAt": null,
     "maxUses": 10, "usesCount": 0},
    {"id": "lnk-3", "creatorUsername": "robin", "createdAt": "2026-11-20T10:00:00Z",
     "expiresAt": "2026-11-27T10:00:00Z", "usesCount": 4}]})"));
  auto listed = run({"spaces", "links", "list", "film-club-c1c1c1"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "ID     BY        MADE        EXPIRES     USES\n"
            "lnk-1  @sandbox  2026-12-01  never       0/10\n"
            "lnk-3  @robin    2026-11-20  2026-11-27  4\n");

  service.on("DELETE", "/v1/spaces/film-club-c1c1c1/invite-links/lnk-1", FakeService::json(200, "{}"));
  EXPECT_EQ(run({"spaces", "links", "revoke", "film-club-c1c1c1", "lnk-1", "--yes"}).out,
            "The link no longer works.\n");
}

TEST_F(SpaceMembers, JoinWithALinkOrItsToken) {
  // A count of 1 checks the singular "1 member", and isMember true brings out the second sentence.
  service.on("POST", "/v1/space-invite-links/preview",
             FakeService::json(200, R"({"data": {"id": "film-club-c1c1c1",
    "name": "Film Club", "membersCount": 1, "inviterName": "Robin Vale", "isMember": true}})"));
  auto preview = run({"spaces", "join", "https://plovrin.app/space-invite-links/q7Zk2mW9xR4t", "--preview"});
  ASSERT_EQ(preview.code, 0) << preview.err;
  EXPECT_EQ(preview.out,
            "Film Club (film-club-c1c1c1): 1 member, invited by Robin Vale.\nYou are already a member.\n");
  // Only the token is sent, cut out of the full link.
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"token": "q7Zk2mW9xR4t"})"));

  service.on("POST", "/v1/space-invite-links/accept",
             FakeService::json(200, R"({"data": {"id": "film-club-c1c1c1", "name": "Film Club"}})"));
  // The bare token must lead to the same request body as the full link did above.
  auto joined = run({"spaces", "join", "q7Zk2mW9xR4t"});
  ASSERT_EQ(joined.code, 0) << joined.err;
  EXPECT_EQ(joined.out, "You joined Film Club.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"token": "q7Zk2mW9xR4t"})"));
}

TEST_F(SpaceMembers, ChecksThatNeedNoServiceComeFirst) {
  // Each case fails on its arguments alone. The space "x" is never resolved, so it need not exist.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"spaces", "members", "role", "x", "robin", "Admin"},
       "the role is one of admin, member, got \"Admin\""},
      {{"spaces", "links", "create", "x", "--days", "5"}, "--days is one of 1, 30, 7, got \"5\""},
      {{"spaces", "links", "revoke", "x", "lnk-1"},
       "revoking an invite link cannot be undone; add --yes to go ahead"},
      {{"spaces", "links", "revoke", "x", "../x", "--yes"}, "not a link id: \"../x\""},
      {{"spaces", "invitations", "accept", "a b"}, "not an invitation id: \"a b\""},
      {{"spaces", "members", "remove", "x"}, "accepts 2 arg(s), received 1"},
      {{"spaces", "members", "stray"}, "unknown command \"stray\" for \"plovrin spaces members\""},
  };
  for (const auto& c : cases) {
    // Running signed out shows that these checks also come before the sign-in check: the exit code
    // is 2 for usage, not 4.
    auto result = signedOut(c.args);
    EXPECT_EQ(result.code, 2) << c.message;
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint) << c.message;
  }
  // Here the arguments are good, so the commands get as far as the sign-in check and end with 4.
  EXPECT_EQ(signedOut({"spaces", "join", "q7Zk2mW9xR4t"}).code, 4);
  EXPECT_EQ(signedOut({"spaces", "invitations", "list"}).code, 4);
  // Covers the whole test: none of the runs above sent a request.
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin
