/*
 * Checks how Client builds addresses and requests and how it turns replies into values or errors.
 * The tests in the ClientTest fixture give a FakeService its replies by method and path, make
 * calls through a Client pointed at it, then look at the result, the request the service recorded,
 * or both. The tests of endpoint, pick, outcomeOf and the record JSON send nothing and work on
 * values built in place. Since last() gives the latest request, a test reads it before making
 * another call.
 */
#include "api/client.h"

#include <gtest/gtest.h>

#include <thread>

#include "api/record_reply.h"
#include "build_info.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

// The trailing "/" of the base goes when the Client is made, and leading ones of the path go in
// endpoint(), so the "/v1/" between them supplies the only separators. More than one leading slash
// is dropped too: "//categories/films-k7qm2x" gives the same address as "categories/films-k7qm2x".
TEST(Endpoint, LeadingSlashOrNotGivesTheSameAddress) {
  Client client({.BaseURL = "https://api.example.com/"});
  EXPECT_EQ(client.BaseURL, "https://api.example.com");
  EXPECT_EQ(client.endpoint("categories"), "https://api.example.com/v1/categories");
  EXPECT_EQ(client.endpoint("/categories"), "https://api.example.com/v1/categories");
  EXPECT_EQ(client.endpoint("//categories/films-k7qm2x"),
            "https://api.example.com/v1/categories/films-k7qm2x");
}

// Keys come out sorted whatever order the caller wrote them in, here page, search, tag, while the
// values of one key keep their own order and repeat the key. A space becomes "+", and the "&"
// inside "b&c" becomes "%26", or it would start a new parameter.
TEST(Endpoint, QueryInStandardFormEncodingKeysAscending) {
  Client client({.BaseURL = "https://api.example.com"});
  EXPECT_EQ(client.endpoint("topics", {{"search", {"past lives"}}, {"page", {"2"}}, {"tag", {"a", "b&c"}}}),
            "https://api.example.com/v1/topics?page=2&search=past+lives&tag=a&tag=b%26c");
  EXPECT_EQ(client.endpoint("topics", {}), "https://api.example.com/v1/topics");
  // A key with no values adds nothing, so the address must not end in a bare "?" even though the
  // query map itself is not empty.
  EXPECT_EQ(client.endpoint("topics", {{"none", {}}}), "https://api.example.com/v1/topics");
}

// The agent and the timeout are left out of the options here, so the values seen are the member
// defaults of ClientOptions. setTokens replaces both tokens together, which keeps an access token
// from being paired with the refresh token of another sign-in.
TEST(ClientDefaults, UserAgentAndTimeout) {
  Client client({.BaseURL = "https://api.example.com", .Token = "t", .RefreshToken = "r"});
  EXPECT_EQ(client.UserAgent, "plovrin-cli");
  EXPECT_EQ(client.Timeout, std::chrono::seconds(30));
  EXPECT_EQ(client.token(), "t");
  EXPECT_EQ(client.refreshToken(), "r");
  client.setTokens({"a2", "r2"});
  EXPECT_EQ(client.token(), "a2");
  EXPECT_EQ(client.refreshToken(), "r2");
}

// GoogleTest makes a new fixture object for each TEST_F, so a test starts with its own service,
// without routes or recorded requests from its neighbours. The exact request counts below rely on
// that.
class ClientTest : public ::testing::Test {
 public:
  FakeService service;
};

TEST_F(ClientTest, AReplyNestedTooDeepIsRefusedNotWalked) {
  // 100,000 levels would overflow the stack of any recursive walk over the value.
  const std::string deep = R"({"topic": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  service.on("GET", "/v1/deep", FakeService::json(200, deep));
  service.on("POST", "/v1/deep", FakeService::json(200, deep));
  auto client = clientFor(service, "t");
  JSON topic;
  // The depth limit must show up as an ordinary error from get(), before the value reaches the
  // destination; a crash or a silently empty topic would both fail here.
  auto picked = client->get(kCtx, "deep", {}, into(topic), {"topic", "data"});
  ASSERT_FALSE(picked);
  EXPECT_NE(picked.error().message().find("nested more than 1000 levels deep"), std::string::npos)
      << picked.error().message();
  // The same body does no harm to a change without a destination: the body would only supply the
  // message, and a message that cannot be read is ignored. Reporting failure would mislead the
  // caller about a change the service answered with 200.
  auto changed = client->change(kCtx, "POST", "deep");
  ASSERT_TRUE(changed) << "the outcome of a change does not need the body";
}

TEST_F(ClientTest, SendsTheHeadersOfAnAuthorizedRequest) {
  service.on("GET", "/v1/categories", FakeService::json(200, R"({"data": []})"));
  ClientOptions options = optionsFor(service, "tok-123");
  // The locale has to be set on the options before the Client is made, because the Client's own
  // Locale is const.
  options.Locale = "de-DE";
  Client client(options);

  auto reply = client.Do(kCtx, "GET", "categories", {{"search", {"past lives"}}, {"page", {"2"}}});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->StatusCode, 200);
  EXPECT_EQ(reply->Body, R"({"data": []})");
  // The lookup is in lower case on purpose: header names match without regard to case, so callers
  // need not know how the service spells them.
  EXPECT_EQ(reply->Header.get("content-type"), "application/json");

  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.path, "/v1/categories");
  EXPECT_EQ(got.rawQuery, "page=2&search=past+lives");
  EXPECT_EQ(got.header("Accept"), "application/json");
  EXPECT_EQ(got.header("User-Agent"), "plovrin-cli");
  EXPECT_EQ(got.header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(got.header("Accept-Language"), "de-DE");
  // A request without a body must not announce a content type; Accept alone tells the service that
  // JSON is wanted back.
  EXPECT_FALSE(got.hasHeader("Content-Type"));
  EXPECT_EQ(got.body, "");
}

TEST_F(ClientTest, SendsNoAuthorizationWithoutTokenAndNoLanguageWithoutLocale) {
  service.on("GET", "/v1/me", FakeService::json(200, "{}"));
  auto client = clientFor(service);
  ASSERT_TRUE(client->Do(kCtx, "GET", "/me"));
  RecordedRequest got = service.last();
  EXPECT_FALSE(got.hasHeader("Authorization"));
  EXPECT_FALSE(got.hasHeader("Accept-Language"));
}

// The members arrive in the order they were written, not sorted: sorting would put experienced_at
// first and overall_score last. The quotes inside the notes check that text is escaped on the way
// out.
TEST_F(ClientTest, SendsAJSONBody) {
  service.on("POST", "/v1/categories/films-k7qm2x/topics/past-lives/ratings", FakeService::json(201, "{}"));
  auto client = clientFor(service, "t");
  JSON body = {{"overall_score", 8.5}, {"experienced_at", "2026-12-01"}, {"notes", "Wonderful \"film\""}};
  ASSERT_TRUE(client->Do(kCtx, "POST", "categories/films-k7qm2x/topics/past-lives/ratings", {}, body));
  RecordedRequest got = service.last();
  EXPECT_EQ(got.header("Content-Type"), "application/json");
  EXPECT_EQ(got.body, R"({"overall_score":8.5,"experienced_at":"2026-12-01","notes":"Wonderful \"film\""})");
}

TEST_F(ClientTest, EveryMethodAndAnEmptyPost) {
  for (const char* method : {"PUT", "PATCH", "DELETE", "POST"}) {
    service.on(method, "/v1/x", FakeService::empty(204));
  }
  auto client = clientFor(service, "t");
  ASSERT_TRUE(client->Do(kCtx, "PUT", "x", {}, JSON{{"a", 1}}));
  ASSERT_TRUE(client->Do(kCtx, "PATCH", "x", {}, JSON{{"a", 2}}));
  ASSERT_TRUE(client->Do(kCtx, "DELETE", "x"));
  // Leaving out the body argument gives an empty JSONBody, so the POST goes out with zero bytes
  // and no Content-Type, not with "{}" or "null".
  ASSERT_TRUE(client->Do(kCtx, "POST", "x"));
  auto all = service.requests();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].method, "PUT");
  EXPECT_EQ(all[0].body, R"({"a":1})");
  EXPECT_EQ(all[1].method, "PATCH");
  EXPECT_EQ(all[2].method, "DELETE");
  EXPECT_EQ(all[2].body, "");
  EXPECT_EQ(all[3].method, "POST");
  EXPECT_EQ(all[3].body, "");
  EXPECT_FALSE(all[3].hasHeader("Content-Type"));
}

// The bytes ff fe are not valid UTF-8, so the JSON library cannot write the string. The failure
// comes back as an error result instead of an exception, and the count of 0 shows that encoding is
// finished before anything is sent.
TEST_F(ClientTest, ABodyThatCannotBeEncodedIsNotSent) {
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "POST", "x", {}, JSON{{"name", "\xff\xfe"}});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().message().starts_with("encode request: ")) << reply.error().message();
  EXPECT_EQ(service.count(), 0u);
}

// The message comes first, then one "field: text" line per field, sorted by field name: the reply
// lists scale_max before name, yet name is printed first. Callers that need the parts, not the
// text, get them from the ServiceError through errorAs.
TEST_F(ClientTest, ErrorReplyWithFieldsPrintsFieldLines) {
  service.on("POST", "/v1/categories", FakeService::json(422, R"({"message": "The given data was invalid.",
               "errors": {"scale_max": ["The scale max must be at least 2."],
                "name": ["The name has already been taken."]}})"));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "POST", "categories", {}, JSON::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(),
            "The given data was invalid.\n"
            "name: The name has already been taken.\n"
            "scale_max: The scale max must be at least 2.");
  auto* detail = errorAs<ServiceError>(reply.error());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Status, 422);
  EXPECT_EQ(detail->Fields.size(), 2u);
}

// When the message merely repeats the text of the single field error, it is dropped and the field
// line stands alone, so the user does not read the same sentence twice.
TEST_F(ClientTest, ErrorReplyRepeatingItsOnlyFieldPrintsOneLine) {
  service.on("POST", "/v1/categories", FakeService::json(422, R"({"message": "The name field is required.",
                                        "errors": {"name": ["The name field is required."]}})"));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "POST", "categories", {}, JSON::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "name: The name field is required.");
}

// With no JSON message to show, the text is the standard reason phrase of the status: 503 gives
// "Service Unavailable" and 404 "Not Found". An HTML error page is treated like an empty body, and
// its markup does not reach the user.
TEST_F(ClientTest, EmptyErrorBodyGivesTheReasonPhrase) {
  service.on("GET", "/v1/me", FakeService::empty(503));
  service.on("GET", "/v1/topics/nope", FakeService::text(404, "<h1>404</h1>", "text/html"));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "GET", "me");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Service Unavailable");
  EXPECT_EQ(errorAs<ServiceError>(reply.error())->Status, 503);
  reply = client->Do(kCtx, "GET", "topics/nope");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Not Found");
}

// A success status is not enough for Do: HTML in place of JSON usually means the host is a web
// site, so the error names the address, status and full content type and points to --host. It is
// deliberately not a ServiceError, so code that acts on a service's status does not take this for
// a refusal by the API.
TEST_F(ClientTest, HTMLWhereJSONWasDueAsksWhetherHostIsTheAPI) {
  service.on("GET", "/v1/me",
             FakeService::text(200, "<html><body>Welcome</body></html>", "text/html; charset=utf-8"));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "GET", "me");
  ASSERT_FALSE(reply);
  EXPECT_EQ(
      reply.error().message(),
      fmt::format(
          "unexpected response from {} (status 200, text/html; charset=utf-8): is --host the API (e.g. {})?",
          service.url(), build::kDefaultEndpoint));
  EXPECT_EQ(errorAs<ServiceError>(reply.error()), nullptr);
}

// A 204 reply carries neither body nor content type, so the content check must let it pass.
// Decoding it succeeds and leaves the destination alone; the starting text "untouched" makes an
// accidental write visible. A caller that needs a value therefore cannot tell from success alone
// that one was read.
TEST_F(ClientTest, EmptyNoContentReplyIsAccepted) {
  service.on("DELETE", "/v1/ratings/r-1", FakeService::empty(204));
  auto client = clientFor(service, "t");
  auto reply = client->Do(kCtx, "DELETE", "ratings/r-1");
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->StatusCode, 204);
  JSON destination = "untouched";
  EXPECT_TRUE(reply->Decode(into(destination)));
  EXPECT_EQ(destination, "untouched");
  // The explicit nullopt fills the body's place so that the destination can follow; it sends no
  // body.
  EXPECT_TRUE(client->Send(kCtx, "DELETE", "ratings/r-1", std::nullopt, into(destination)));
}

TEST_F(ClientTest, SendDecodesTheReply) {
  service.on("POST", "/v1/me/thing",
             FakeService::json(200, R"({"name": "Mara", "username": "mara", "email": "m@x"})"));
  auto client = clientFor(service, "t");
  Account account;
  ASSERT_TRUE(client->Send(kCtx, "POST", "me/thing", JSON{{"a", 1}}, into(account)));
  EXPECT_EQ(account.Username, "mara");
  EXPECT_EQ(service.last().body, R"({"a":1})");
  EXPECT_TRUE(client->Send(kCtx, "POST", "me/thing"));
}

// Two different failures share one prefix. The first reply is sound JSON whose username is a
// number where the record holds text, and the error has to name that member; the second breaks off
// after "data": and cannot be parsed at all.
TEST_F(ClientTest, JSONThatDoesNotFitTheDestination) {
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"username": 7}})"));
  service.on("GET", "/v1/broken", FakeService::json(200, R"({"data": )"));
  auto client = clientFor(service, "t");
  Account account;
  auto got = client->get(kCtx, "me", {}, into(account), {"data"});
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with(
      "unexpected response from the API (status 200, not the JSON expected): "))
      << got.error().message();
  EXPECT_NE(got.error().message().find("username"), std::string::npos) << got.error().message();

  JSON whole;
  got = client->get(kCtx, "broken", {}, into(whole));
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with(
      "unexpected response from the API (status 200, not the JSON expected): "))
      << got.error().message();
  // The JSON library puts a tag such as "[json.exception.parse_error.101]" in front of its
  // messages; it must be stripped before the text reaches a user.
  EXPECT_EQ(got.error().message().find("[json.exception"), std::string::npos) << got.error().message();
}

// Names are tried in the order given, not in the order of the reply, and the first present one
// wins: "topic" is taken although "data" is there too. Without names the destination receives the
// whole object, wrapper included.
TEST_F(ClientTest, GetWithAndWithoutNames) {
  service.on("GET", "/v1/topics/t-1",
             FakeService::json(200, R"({"topic": {"id": "t-1"}, "data": {"id": "other"}})"));
  auto client = clientFor(service, "t");
  JSON picked;
  ASSERT_TRUE(client->get(kCtx, "topics/t-1", {{"with", {"ratings"}}}, into(picked), {"topic", "data"}));
  EXPECT_EQ(picked, JSON({{"id", "t-1"}}));
  EXPECT_EQ(service.last().rawQuery, "with=ratings");
  JSON whole;
  ASSERT_TRUE(client->get(kCtx, "topics/t-1", {}, into(whole)));
  EXPECT_EQ(whole["data"]["id"], "other");
}

// Builds a reply by hand, so that pick and outcomeOf can be tested without a Client or a service.
// It has no headers; a test that needs one adds it.
Response replyOf(std::string body, int status = 200) {
  Response response;
  response.StatusCode = status;
  response.Body = std::move(body);
  return response;
}

TEST(Pick, SkipsNullMembers) {
  JSON items;
  ASSERT_TRUE(pick(replyOf(R"({"data": null, "items": [1, 2]})"), into(items), {"data", "items"}));
  // A braced list of plain numbers makes a JSON array, while a list of pairs that begin with a
  // string, as in {{"id", "t-1"}}, makes an object.
  EXPECT_EQ(items, JSON({1, 2}));
}

// A null member, a missing one and an empty body all count as nothing to read: success, with the
// destination as it was. Callers set the destination to a sensible value beforehand or use the
// form of pick that returns an optional.
TEST(Pick, NoNameMatchingLeavesTheDestination) {
  JSON destination = "as it was";
  ASSERT_TRUE(pick(replyOf(R"({"other": 1, "data": null})"), into(destination), {"data", "items"}));
  EXPECT_EQ(destination, "as it was");
  ASSERT_TRUE(pick(replyOf(""), into(destination), {"data"}));
  EXPECT_EQ(destination, "as it was");
}

// The result has two layers: the outer one says whether the body could be read, the inner one
// whether a member was found. Both must be checked before the double dereference reaches the JSON.
TEST(Pick, AsAValue) {
  auto member = pick(replyOf(R"({"data": null, "user": {"username": "mara"}})"), {"data", "user"});
  ASSERT_TRUE(member);
  ASSERT_TRUE(member->has_value());
  EXPECT_EQ((**member)["username"], "mara");
  auto none = pick(replyOf(R"({"data": null})"), {"data", "user"});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

// An array is valid JSON but has no members to pick from, so it is an error and not "none found".
// The 201 shows that the message takes its status from the reply instead of assuming 200.
TEST(Pick, ABodyThatIsNotAnObjectIsTheDecodeError) {
  auto got = pick(replyOf("[1, 2]", 201), {"data"});
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with(
      "unexpected response from the API (status 201, not the JSON expected): "));
  JSON destination;
  EXPECT_FALSE(pick(replyOf("not json"), into(destination), {"data"}));
}

// The trash item comes from the header and the message from the body, whatever the destination
// asks for. With names the destination gets just that member; without them it gets the whole
// reply, message included.
TEST(OutcomeOf, MessageAndTrashItem) {
  Response response = replyOf(R"({"message": "Moved to the trash.", "data": {"id": "t-1"}})");
  response.Header.add("plovrin-trash-item", "trash-42");
  auto outcome = outcomeOf(response);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->Message, "Moved to the trash.");
  EXPECT_EQ(outcome->TrashItem, "trash-42");

  JSON data;
  outcome = outcomeOf(response, into(data), {"data"});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(data, JSON({{"id", "t-1"}}));
  JSON whole;
  outcome = outcomeOf(response, into(whole));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(whole["message"], "Moved to the trash.");
}

// Without a destination the body is optional: a message of the wrong type, an empty body and text
// that is not JSON all give a successful outcome with what could be read.
TEST(OutcomeOf, UnreadableMessageIsIgnored) {
  auto outcome = outcomeOf(replyOf(R"({"message": {"not": "text"}})"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->Message, "");
  EXPECT_EQ(outcome->TrashItem, "");
  outcome = outcomeOf(replyOf(""));
  ASSERT_TRUE(outcome);
  outcome = outcomeOf(replyOf("<html>"));
  ASSERT_TRUE(outcome);
}

// Once a destination is given, the leniency ends: 5 cannot fill an Account, so the whole call
// fails, even though the outcome itself could have been built.
TEST(OutcomeOf, ADestinationThatDoesNotFitIsAnError) {
  Account account;
  EXPECT_FALSE(outcomeOf(replyOf(R"({"data": 5})"), into(account), {"data"}));
}

// Members are written in the order of the record, not sorted: Account gives name, username, email.
// An empty trash item leaves its key out altogether, so a reader of the output should test for the
// key and not for an empty string.
TEST(OutcomeJSON, TrashItemOmittedWhenEmpty) {
  EXPECT_EQ(toJSON(Outcome{"Done.", ""}).dump(), R"({"message":"Done."})");
  EXPECT_EQ(toJSON(Outcome{"Deleted.", "tr-1"}).dump(), R"({"message":"Deleted.","trashItem":"tr-1"})");
  EXPECT_EQ(toJSON(Tokens{"a", "r"}).dump(), R"({"access_token":"a","refresh_token":"r"})");
  EXPECT_EQ(toJSON(Account{"N", "u", "e"}).dump(), R"({"name":"N","username":"u","email":"e"})");
}

TEST_F(ClientTest, ChangeGivesMessageAndTrashItem) {
  service.on("DELETE", "/v1/topics/t-1",
             FakeService::json(200, R"({"message": "Topic deleted.", "data": {"id": "t-1"}})",
                               {{"Plovrin-Trash-Item", "tr-9"}}));
  auto client = clientFor(service, "t");
  JSON data;
  auto outcome = client->change(kCtx, "DELETE", "topics/t-1", std::nullopt, into(data), {"data"});
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->Message, "Topic deleted.");
  EXPECT_EQ(outcome->TrashItem, "tr-9");
  EXPECT_EQ(data["id"], "t-1");
}

// A Form is a std::map, so its keys come sorted: the reply starts with "name", but begin() gives
// "dimensions". A reply without a "form" member yields an empty form and no error, so callers must
// check for empty themselves.
TEST_F(ClientTest, FormReadsTheFormMember) {
  service.on("GET", "/v1/categories/create",
             FakeService::json(200, R"({"form": {"name": "", "scale_max": 10, "dimensions": []}})"));
  service.on("GET", "/v1/categories/none", FakeService::json(200, R"({"other": 1})"));
  auto client = clientFor(service, "t");
  auto form = client->form(kCtx, "categories/create", {{"space", {"s-1"}}});
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ(form->size(), 3u);
  EXPECT_EQ(form->begin()->first, "dimensions");
  EXPECT_EQ(form->at("scale_max"), 10);
  EXPECT_EQ(service.last().rawQuery, "space=s-1");
  form = client->form(kCtx, "categories/none");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->empty());

  // A form goes back as a JSON object with its keys in order.
  Form filled = {{"name", "Films"}, {"scale_max", 10}};
  service.on("POST", "/v1/categories", FakeService::json(201, "{}"));
  ASSERT_TRUE(client->Do(kCtx, "POST", "categories", {}, JSON(filled)));
  EXPECT_EQ(service.last().body, R"({"name":"Films","scale_max":10})");
}

TEST_F(ClientTest, UploadWithPutSendsPostWithMethodFieldAfterTheOthers) {
  service.on("POST", "/v1/topics/t-1/cover", FakeService::json(200, R"({"data": {"coverUrl": "x"}})"));
  auto client = clientFor(service, "t");
  // The length is given because the data holds zero bytes: 8 bytes of PNG signature, 2 zeros and 6
  // letters make 16. Built from the bare literal, the string would end at the first zero, and the
  // test would no longer show that binary content survives.
  std::string png("\x89PNG\r\n\x1a\n\0\0binary", 16);
  auto reply =
      client->Upload(kCtx, "PUT", "/topics/t-1/cover", {{"note", {"a", "b"}}, {"alt", {"Cover \"art\""}}},
                     {File{"cover", "poster.png", png}, File{"extra", "b.txt", "hello"}});
  ASSERT_TRUE(reply) << reply.error().message();
  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_TRUE(got.header("Content-Type").starts_with("multipart/form-data; boundary="))
      << got.header("Content-Type");
  EXPECT_EQ(got.header("Authorization"), "Bearer t");
  EXPECT_EQ(got.rawQuery, "");
  // Six parts: one for alt, two for the two values of note, one for _method and two files. The
  // fields travel in the body, so the query stays empty, and the PUT is carried by _method while
  // the request itself is a POST.
  ASSERT_EQ(got.parts.size(), 6u);
  EXPECT_EQ(got.parts[0].name, "alt");
  EXPECT_EQ(got.parts[0].content, "Cover \"art\"");
  EXPECT_EQ(got.parts[1].name, "note");
  EXPECT_EQ(got.parts[1].content, "a");
  EXPECT_EQ(got.parts[2].name, "note");
  EXPECT_EQ(got.parts[2].content, "b");
  EXPECT_EQ(got.parts[3].name, "_method");
  EXPECT_EQ(got.parts[3].content, "PUT");
  EXPECT_EQ(got.parts[4].name, "cover");
  EXPECT_EQ(got.parts[4].filename, "poster.png");
  // The type stays the general binary one even for a name ending in .png; it is not derived from
  // the file name.
  EXPECT_EQ(got.parts[4].contentType, "application/octet-stream");
  EXPECT_EQ(got.parts[4].content, png);
  EXPECT_EQ(got.parts[5].filename, "b.txt");
  EXPECT_EQ(got.parts[5].content, "hello");
}

// A real POST needs no override, so just the source field and the file are sent, in that order.
TEST_F(ClientTest, UploadWithPostHasNoMethodField) {
  service.on("POST", "/v1/imports", FakeService::json(201, "{}"));
  auto client = clientFor(service, "t");
  ASSERT_TRUE(client->Upload(kCtx, "POST", "imports", {{"source", {"letterboxd"}}},
                             {File{"file", "a.csv", "x,y\n"}}));
  RecordedRequest got = service.last();
  ASSERT_EQ(got.parts.size(), 2u);
  EXPECT_EQ(got.part("_method"), nullptr);
  EXPECT_EQ(got.parts[0].content, "letterboxd");
}

TEST_F(ClientTest, UploadOfHTMLReplyIsCheckedLikeAnyJSONReply) {
  service.on("POST", "/v1/imports", FakeService::text(200, "<html>", "text/html"));
  auto client = clientFor(service, "t");
  auto reply = client->Upload(kCtx, "POST", "imports", {}, {});
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().message().find("is --host the API"), std::string::npos);
}

// The same kind of non-JSON reply that Do and Upload refuse is accepted here, and its bytes, zeros
// included, arrive unchanged. Only the content check differs: the token is still sent, and a 404
// still becomes a ServiceError.
TEST_F(ClientTest, DownloadTakesAnyContentType) {
  std::string image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  service.on("GET", "/v1/recaps/2026/story", FakeService::text(200, image, "image/png"));
  service.on("GET", "/v1/imports/i-1/report", FakeService::empty(404));
  auto client = clientFor(service, "t");
  auto reply = client->Download(kCtx, "recaps/2026/story", {{"theme", {"dark"}}});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->Body, image);
  EXPECT_EQ(reply->Header.get("Content-Type"), "image/png");
  EXPECT_EQ(service.last().rawQuery, "theme=dark");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer t");
  auto missing = client->Download(kCtx, "imports/i-1/report");
  ASSERT_FALSE(missing);
  EXPECT_EQ(errorAs<ServiceError>(missing.error())->Status, 404);
}

// The two replies are served in turn to two calls of Me. In the second, "data" is present but
// null, so "user" is used; it has neither name nor email, and their absence is no error.
TEST_F(ClientTest, MeReadsDataOrElseUser) {
  service.onSequence(
      "GET", "/v1/me",
      {FakeService::json(200, R"({"data": {"name": "Mara Ilić", "username": "mara", "email": "m@x.org"}})"),
       FakeService::json(200, R"({"data": null, "user": {"username": "only-user"}})")});
  auto client = clientFor(service, "t");
  auto me = client->Me(kCtx);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(me->Name, "Mara Ilić");
  EXPECT_EQ(me->Username, "mara");
  EXPECT_EQ(me->Email, "m@x.org");
  me = client->Me(kCtx);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(me->Username, "only-user");
}

}  // namespace
}  // namespace plovrin::api
