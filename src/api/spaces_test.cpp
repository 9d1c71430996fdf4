// The space endpoints against a scripted service: routes and bodies, the members a reply is read
// from, invite links and their limits, the picture upload, and the records' JSON.
#include "api/spaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Gives each test its own scripted service and a client connected to it, so replies registered in
// one test do not reach another.
class SpacesTest : public ::testing::Test {
 public:
  // Declared before client because members are built in order and destroyed in reverse: the
  // service exists when clientFor receives it and outlives the client.
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

// Runs the endpoint functions from a table and compares the method, path and body of the request
// each one sends. The ids hold spaces and slashes on purpose, to show that they stay one escaped
// path segment.
TEST_F(SpacesTest, RoutesAndBodies) {
  struct Case {
    const char* name;
    // The functions return different Result types; done reduces them to a Status so that they fit
    // in one table.
    std::function<Status(Client&)> call;
    const char* method;
    const char* path;
    const char* body;  // "" when none is sent
  } cases[] = {
      {"list", [](Client& c) { return done(Spaces(c, kCtx, {})); }, "GET", "/v1/spaces", ""},
      {"one space", [](Client& c) { return done(GetSpace(c, kCtx, "book club")); }, "GET",
       "/v1/spaces/book%20club", ""},
      {"edit form", [](Client& c) { return done(SpaceForm(c, kCtx, "club")); }, "GET", "/v1/spaces/club/edit",
       ""},
      {"create form", [](Client& c) { return done(SpaceForm(c, kCtx, "")); }, "GET", "/v1/spaces/create", ""},
      {"edit",
       [](Client& c) {
         // With an id the form is sent by PUT, and its fields become the JSON body as they are.
         return done(SaveSpace(c, kCtx, "club", {{"name", "Club"}}));
       },
       "PUT", "/v1/spaces/club", R"({"name":"Club"})"},
      {"create",
       [](Client& c) {
         // The empty id turns the same function into a POST to the collection.
         return done(SaveSpace(c, kCtx, "", {{"visibility", "unlisted"}}));
       },
       "POST", "/v1/spaces", R"({"visibility":"unlisted"})"},
      {"delete", [](Client& c) { return done(DeleteSpace(c, kCtx, "club")); }, "DELETE", "/v1/spaces/club",
       ""},
      {"leave", [](Client& c) { return done(LeaveSpace(c, kCtx, "club")); }, "DELETE",
       "/v1/spaces/club/membership", ""},
      {"remove picture", [](Client& c) { return done(RemoveSpaceAvatar(c, kCtx, "club")); }, "DELETE",
       "/v1/spaces/club/avatar", ""},
      {"members", [](Client& c) { return done(GetMembers(c, kCtx, "club")); }, "GET",
       "/v1/spaces/club/members", ""},
      {"set role of a username holding /",
       [](Client& c) { return done(SetRole(c, kCtx, "club", "ma/ra", "admin")); }, "PUT",
       "/v1/spaces/club/members/ma%2Fra", R"({"role":"admin"})"},
      {"remove member", [](Client& c) { return done(RemoveMember(c, kCtx, "club", "mara")); }, "DELETE",
       "/v1/spaces/club/members/mara", ""},
      {"invite", [](Client& c) { return done(Invite(c, kCtx, "club", "mara")); }, "POST",
       "/v1/spaces/club/invitations", R"({"username":"mara"})"},
      {"cancel invitation", [](Client& c) { return done(CancelInvitation(c, kCtx, "club", "inv 1")); },
       "DELETE", "/v1/spaces/club/invitations/inv%201", ""},
      {"accept invitation", [](Client& c) { return done(AnswerInvitation(c, kCtx, "inv/1", "accept")); },
       "POST", "/v1/space-invitations/inv%2F1/accept", ""},
      {"decline invitation", [](Client& c) { return done(AnswerInvitation(c, kCtx, "inv1", "decline")); },
       "POST", "/v1/space-invitations/inv1/decline", ""},
      {"invite links", [](Client& c) { return done(InviteLinks(c, kCtx, "club")); }, "GET",
       "/v1/spaces/club/invite-links", ""},
      {"no limits", [](Client& c) { return done(CreateInviteLink(c, kCtx, "club", 0, 0)); }, "POST",
       "/v1/spaces/club/invite-links", R"({"expires_in_days":null,"max_uses":null})"},
      {"days only", [](Client& c) { return done(CreateInviteLink(c, kCtx, "club", 7, -1)); }, "POST",
       "/v1/spaces/club/invite-links", R"({"expires_in_days":7,"max_uses":null})"},
      {"both limits", [](Client& c) { return done(CreateInviteLink(c, kCtx, "club", 1, 5)); }, "POST",
       "/v1/spaces/club/invite-links", R"({"expires_in_days":1,"max_uses":5})"},
      {"revoke link", [](Client& c) { return done(RevokeInviteLink(c, kCtx, "club", "l/1")); }, "DELETE",
       "/v1/spaces/club/invite-links/l%2F1", ""},
      {"preview: the token only in the body",
       [](Client& c) { return done(PreviewInvite(c, kCtx, "tok/en?x")); }, "POST",
       "/v1/space-invite-links/preview", R"({"token":"tok/en?x"})"},
      {"accept: the token only in the body",
       [](Client& c) { return done(AcceptInvite(c, kCtx, "tok/en?x")); }, "POST",
       "/v1/space-invite-links/accept", R"({"token":"tok/en?x"})"},
  };
  // One reply serves the whole table. It carries a message and no record, so these cases also show
  // that a missing record is not an error; decoding is left to the tests below.
  service.onPrefix("*", "/v1/", FakeService::json(200, R"({"message": "Done."})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases leave their requests in the service, and expectOneRequest would count them
    // too.
    service.clearRequests();
    auto status = c.call(*client);
    // ASSERT leaves the whole test at the first failing case, so later rows are not run; the trace
    // above names the row that failed.
    ASSERT_TRUE(status) << status.error().message();
    expectOneRequest(service, c.method, c.path, "", c.body);
  }
}

// Both replies hold a decoy with the id "old" under the older-looking member, so reading the
// members in the wrong order would show up in the id.
TEST_F(SpacesTest, SpacesAreReadFromDataBeforeTheirOwnMember) {
  // membersCount is sent as a string to check that it is read as the number 3.
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"spaces": [{"id": "old"}], "data": [{"id": "club", "name": "Club",
               "role": "", "membersCount": "3"}]})"));
  service.on("GET", "/v1/spaces/club",
             FakeService::json(200, R"({"space": {"id": "old"}, "data": {"id": "club", "name": "Club",
               "description": "Books.", "visibility": "unlisted", "role": "admin"}})"));

  auto spaces = Spaces(*client, kCtx, {});
  ASSERT_TRUE(spaces) << spaces.error().message();
  // Must stop the test on failure, because Items[0] is read next.
  ASSERT_EQ(spaces->Items.size(), 1u);
  // The reply has no description or visibility and they are left out, while the empty role stays
  // and the absent counts print as 0.
  EXPECT_EQ(compact(plovrin::toJSON(spaces->Items[0])),
            R"({"id":"club","name":"Club","role":"","membersCount":3,"categoriesCount":0,"topicsCount":0,)"
            R"("collectionsCount":0})");

  auto space = GetSpace(*client, kCtx, "club");
  ASSERT_TRUE(space) << space.error().message();
  // Here description and visibility have values, so they appear, between name and role as the
  // record's table orders them.
  EXPECT_EQ(compact(plovrin::toJSON(*space)),
            R"({"id":"club","name":"Club","description":"Books.","visibility":"unlisted","role":"admin",)"
            R"("membersCount":0,"categoriesCount":0,"topicsCount":0,"collectionsCount":0})");
}

// Unlike a single space, this record has no wrapping member: its fields are found at the top of
// the reply.
TEST_F(SpacesTest, MembersAreReadFromTheWholeReply) {
  // lastRatedAt, pendingInvitations and canManageMembers are left out on purpose, to bring out the
  // defaults.
  service.on("GET", "/v1/spaces/club/members",
             FakeService::json(200, R"({"members": [{"name": "Mara", "username": "mara", "role": "admin",
               "joinedAt": "2024-01-02T03:04:05Z", "ratings": "12", "isCurrentUser": true}],
                "canLeave": true})"));
  auto members = GetMembers(*client, kCtx, "club");
  ASSERT_TRUE(members) << members.error().message();
  // The absent parts print as null, [] and false instead of vanishing, and the ratings string "12"
  // becomes a number.
  EXPECT_EQ(
      compact(plovrin::toJSON(*members)),
      R"({"members":[{"name":"Mara","username":"mara","role":"admin","joinedAt":"2024-01-02T03:04:05Z",)"
      R"("ratings":12,"lastRatedAt":null,"isCurrentUser":true}],"pendingInvitations":[],)"
      R"("canManageMembers":false,"canLeave":true})");
}

// Covers both sides of the optional url: a listed link has none and prints no key, while a newly
// made one keeps it. The end of the test covers a null list.
TEST_F(SpacesTest, InviteLinksKeepTheirAddressOnlyWhenSent) {
  // No expiresAt, maxUses or url is sent: the first two print as null, and only url is dropped,
  // since it alone is marked kOmitEmpty in the record.
  service.on("GET", "/v1/spaces/club/invite-links",
             FakeService::json(200, R"({"data": [{"id": "l1", "creatorUsername": "mara",
               "createdAt": "2024-01-02T03:04:05Z", "usesCount": 2}]})"));
  // A POST on the same path as the list above; the service tells the two apart by method. maxUses
  // comes as a string and must still fill the optional number.
  service.on("POST", "/v1/spaces/club/invite-links",
             FakeService::json(201, R"({"message": "Made.", "data": {"id": "l2", "expiresAt": "2024-02-01",
               "maxUses": "5", "url": "https://example.com/space-invite-links/abc"}})"));

  auto links = InviteLinks(*client, kCtx, "club");
  ASSERT_TRUE(links) << links.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(*links)),
            R"([{"id":"l1","creatorUsername":"mara","createdAt":"2024-01-02T03:04:05Z","expiresAt":null,)"
            R"("maxUses":null,"usesCount":2}])");

  auto made = CreateInviteLink(*client, kCtx, "club", 7, 5);
  ASSERT_TRUE(made) << made.error().message();
  // Comparing an optional with a value is false when it is empty, so this also checks that the
  // limit was read, without a dereference.
  EXPECT_EQ(made->MaxUses, 5);
  EXPECT_EQ(made->URL, "https://example.com/space-invite-links/abc");

  // Registering the route again replaces its earlier reply, so the next call sees null where it
  // saw one link before.
  service.on("GET", "/v1/spaces/club/invite-links", FakeService::json(200, R"({"data": null})"));
  links = InviteLinks(*client, kCtx, "club");
  ASSERT_TRUE(links) << links.error().message();
  // The result was assigned over the one-link list, so an empty list here comes from the null
  // reply.
  EXPECT_TRUE(links->empty());
}

// Checks the three calls that read their record from "data". Invite and AcceptInvite also carry
// the reply's message in an Outcome, while PreviewInvite returns the record alone.
TEST_F(SpacesTest, InvitationsPreviewsAndJoiningReadData) {
  service.on(
      "POST", "/v1/spaces/club/invitations",
      FakeService::json(201, R"({"message": "Invited Mara.", "data": {"id": "inv1", "spaceName": "Club",
               "inviterName": "Kim", "inviteeName": "Mara", "inviteeUsername": "mara"}})"));
  // Has no description, and membersCount is a string.
  service.on("POST", "/v1/space-invite-links/preview",
             FakeService::json(200, R"({"data": {"id": "club", "name": "Club", "membersCount": "4",
               "inviterName": "Kim", "isMember": false}})"));
  service.on("POST", "/v1/space-invite-links/accept",
             FakeService::json(200, R"({"message": "Welcome.", "data": {"id": "club", "name": "Club"}})"));

  auto invited = Invite(*client, kCtx, "club", "mara");
  ASSERT_TRUE(invited) << invited.error().message();
  EXPECT_EQ(compact(plovrin::toJSON(invited->Value)),
            R"({"id":"inv1","spaceName":"Club","inviterName":"Kim","inviteeName":"Mara",)"
            R"("inviteeUsername":"mara"})");
  // The message sits beside "data" in the reply, so the record and the outcome are taken from
  // different parts of it.
  EXPECT_EQ(invited->Outcome.Message, "Invited Mara.");

  auto preview = PreviewInvite(*client, kCtx, "abc");
  ASSERT_TRUE(preview) << preview.error().message();
  // An absent description prints as null here, whereas Space leaves its empty one out: this
  // record's field is optional and not marked kOmitEmpty.
  EXPECT_EQ(compact(plovrin::toJSON(*preview)),
            R"({"id":"club","name":"Club","description":null,"membersCount":4,"inviterName":"Kim",)"
            R"("isMember":false})");

  auto joined = AcceptInvite(*client, kCtx, "abc");
  ASSERT_TRUE(joined) << joined.error().message();
  EXPECT_EQ(joined->Value.ID, "club");
  EXPECT_EQ(joined->Outcome.Message, "Welcome.");
}

// Checks the upload from both ends: what the outcome takes from the reply, and what the service
// received as a form part.
TEST_F(SpacesTest, ThePictureGoesAsTheFieldAvatar) {
  // The trash item comes in a header and the message in the body, so the outcome has to be built
  // from the whole response.
  service.on("POST", "/v1/spaces/club/avatar",
             FakeService::json(200, R"({"message": "Picture set."})", {{"Plovrin-Trash-Item", "trash-6"}}));
  // The File starts with the field "picture", which must not reach the service. The length 5 is
  // given because the content ends in a zero byte, and a plain C string would stop after 4.
  auto set = SetSpaceAvatar(*client, kCtx, "club", File{"picture", "me.png", std::string("\x89PNG\0", 5)});
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->Message, "Picture set.");
  EXPECT_EQ(set->TrashItem, "trash-6");
  RecordedRequest got = service.last();
  // Guards the parts[0] reads below and shows that nothing else was sent along with the file.
  ASSERT_EQ(got.parts.size(), 1u);
  EXPECT_EQ(got.parts[0].name, "avatar");
  EXPECT_EQ(got.parts[0].filename, "me.png");
  // Compares all 5 bytes, so content cut at the zero byte would fail.
  EXPECT_EQ(got.parts[0].content, std::string("\x89PNG\0", 5));
}

}  // namespace
}  // namespace plovrin::api
