// The tiers of a collection against a fake service: the tier arguments, placing topics in a tier
// or out of every tier, and seeding.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// The GET that place makes to read the collection's tiers and topics.
constexpr const char* kTieredPath = "/v1/collections/loved-l0v3d1";

// Tiers keyed "s" and "None"; two topics.
constexpr const char* kTieredReply = R"({"data": {"id": "loved-l0v3d1", "name": "Loved",
  "tiers": [{"key": "s", "label": "Superb", "color": "#c2410c"}, {"key": "None", "label": "No", "color": ""}],
  "topics": [{"id": "arrival-a1a1a1", "name": "Arrival"}, {"id": "hades-h2h2h2", "name": "Hades"}]}})";

// Adds nothing to CommandTest; it gives these tests a suite name of their own.
struct Tiers : CommandTest {};

TEST_F(Tiers, SetParsesEachTierAndSendsThemTopFirst) {
  // The empty object carries no message, so the command's own "Tiers saved." is printed.
  service.on("PUT", "/v1/collections/loved-l0v3d1/tiers", FakeService::json(200, "{}"));
  // One argument for each way of splitting: a full tier, no colour, an empty colour after the
  // colon, a second colon inside the colour, and a second "=" inside the label.
  auto result = run({"collections", "tiers", "set", "loved-l0v3d1", "s=Superb:#c2410c", "a=Great",
                     "b=Good:", "c=Fine:red:x", "d=Dull=ish"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Tiers saved.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"tiers": [
    {"key": "s", "label": "Superb", "color": "#c2410c"}, {"key": "a", "label": "Great", "color": "#a8a29e"},
    {"key": "b", "label": "Good", "color": "#a8a29e"}, {"key": "c", "label": "Fine", "color": "red:x"},
    {"key": "d", "label": "Dull=ish", "color": "#a8a29e"}]})"));

  // The JSON output shows the default colour too, although the reply holds no tiers: the value
  // comes from what was sent.
  auto json = run({"--json", "collections", "tiers", "set", "loved-l0v3d1", "s=Superb"});
  EXPECT_EQ(jsonText(json.out), jsonText(R"({"message": "Tiers saved.",
    "tiers": [{"key": "s", "label": "Superb", "color": "#a8a29e"}]})"));
}

TEST_F(Tiers, AMalformedTierIsAUsageErrorEvenSignedOut) {
  // Each bad tier follows a good one, so the test also shows that a valid first tier does not get
  // the command past the parsing.
  for (std::string tier : {"=Superb", "s=", "s=:#c2410c", "Superb", ""}) {
    auto result = signedOut({"collections", "tiers", "set", "Loved", "s=Superb", tier});
    EXPECT_EQ(result.code, 2) << tier;
    EXPECT_EQ(result.err,
              "Error: a tier looks like key=label or key=label:#colour, got \"" + tier + "\"\n" + kUsageHint);
  }
  // With well-formed tiers the same signed-out run gets as far as the sign-in check and ends with
  // code 4 instead of 2. The count then covers all the runs above: none sent a request.
  auto signedOutRun = signedOut({"collections", "tiers", "set", "Loved", "s=Superb"});
  EXPECT_EQ(signedOutRun.code, 4);
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(Tiers, PlaceNumbersTheTopicsInTheOrderGiven) {
  service.on("GET", kTieredPath, FakeService::json(200, kTieredReply));
  service.on("PUT", "/v1/collections/loved-l0v3d1/tiers/assignments", FakeService::json(200, "{}"));
  // The topics are given by name in another case, by id, and by name again. Hades comes back as
  // the third entry with position 2, so repeats are neither merged nor dropped.
  auto placed =
      run({"collections", "tiers", "place", "loved-l0v3d1", "s", "hades", "arrival-a1a1a1", "Hades"});
  ASSERT_EQ(placed.code, 0) << placed.err;
  EXPECT_EQ(placed.out, "Placed.\n");
  EXPECT_EQ(bodyOf(service.last()), jsonText(R"({"assignments": [
    {"topic_id": "hades-h2h2h2", "tier_key": "s", "tier_sorting": 0},
    {"topic_id": "arrival-a1a1a1", "tier_key": "s", "tier_sorting": 1},
    {"topic_id": "hades-h2h2h2", "tier_key": "s", "tier_sorting": 2}]})"));

  // The "-" takes the topics from standard input, one here. Its tier_key must be null, and the
  // position is still sent.
  auto out = run({"collections", "tiers", "place", "loved-l0v3d1", "none", "-"}, "arrival-a1a1a1\n");
  ASSERT_EQ(out.code, 0) << out.err;
  EXPECT_EQ(
      bodyOf(service.last()),
      jsonText(R"({"assignments": [{"topic_id": "arrival-a1a1a1", "tier_key": null, "tier_sorting": 0}]})"));

  // "None" is a key like any other; a key the collection lacks is refused before anything is sent.
  auto keyed = run({"collections", "tiers", "place", "loved-l0v3d1", "None", "hades"});
  EXPECT_EQ(keyed.code, 0) << keyed.err;
  EXPECT_EQ(
      bodyOf(service.last()),
      jsonText(R"({"assignments": [{"topic_id": "hades-h2h2h2", "tier_key": "None", "tier_sorting": 0}]})"));
  // Counted after the successful runs, so the comparison at the end shows that none of the refused
  // ones sent an assignment. Only the PUT is counted, because a refused run still has to GET the
  // collection to learn its tiers.
  const size_t sent = service.count("PUT", "/v1/collections/loved-l0v3d1/tiers/assignments");
  // "S" and "NONE" differ from the existing keys in case alone; "a" is absent altogether.
  for (std::string key : {"S", "NONE", "a"}) {
    auto refused = run({"collections", "tiers", "place", "loved-l0v3d1", key, "hades"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, "Error: Loved has no tier \"" + key + "\"\n" + kUsageHint);
  }
  // A topic the collection lacks ends with code 5, where an unknown tier is a usage error with
  // code 2. The tier "s" is valid here, so the failure can come only from the topic.
  auto unknown = run({"collections", "tiers", "place", "loved-l0v3d1", "s", "Solaris"});
  EXPECT_EQ(unknown.code, 5);
  EXPECT_EQ(service.count("PUT", "/v1/collections/loved-l0v3d1/tiers/assignments"), sent);
}

TEST_F(Tiers, SeedAsksTheServiceToFillThem) {
  // The two replies are used in turn: the empty one makes the command fall back on its own text,
  // and the second one's message is printed in its place.
  service.onSequence("POST", "/v1/collections/loved-l0v3d1/tiers/seed",
                     {FakeService::empty(), FakeService::json(200, R"({"message": "Placed 12 topics."})")});
  auto result = run({"collections", "tiers", "seed", "loved-l0v3d1"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Tiers filled.\n");
  auto again = run({"collections", "tiers", "seed", "loved-l0v3d1"});
  EXPECT_EQ(again.out, "Placed 12 topics.\n");
}

}  // namespace
}  // namespace plovrin
