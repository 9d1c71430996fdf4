// The command line of plovrin-sandbox.
#include "sandbox/server/options.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {
namespace {

// Mixes both spellings of a value, as the next argument and after "=". The "--auto-approve" here
// is followed by another flag, so it must turn approval on without swallowing "--token-ttl" as an
// account.
TEST(Options, FlagsSetWhereItListensAndHowItBehaves) {
  auto options =
      parseOptions({"--listen", "0.0.0.0:8080", "--db=state.db", "--seed", "demo", "--auto-approve",
                    "--token-ttl", "90s", "--poll-interval", "0", "--releases", "dist"});
  // The assertion ends the test before the result is dereferenced; the message after it is only
  // evaluated when parsing failed, so asking for the error is fine there.
  ASSERT_TRUE(options) << options.error().message();
  EXPECT_EQ(options->host, "0.0.0.0");
  EXPECT_EQ(options->port, 8080);
  EXPECT_EQ(options->db, "state.db");
  EXPECT_EQ(options->seed, "demo");
  EXPECT_TRUE(options->settings.autoApprove);
  EXPECT_EQ(options->settings.tokenTtl, 90);
  // A poll interval of 0 is accepted, unlike a token lifetime of "0s", which the table of mistakes
  // below expects to be refused.
  EXPECT_EQ(options->settings.pollInterval, 0);
  EXPECT_EQ(options->settings.releasesDir, "dist");

  // An empty command line is valid: it listens on loopback only, on port 0 so that the system
  // picks a free one, and keeps its data in memory.
  auto defaults = parseOptions({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->host, "127.0.0.1");
  EXPECT_EQ(defaults->port, 0);
  EXPECT_EQ(defaults->db, ":memory:");
  EXPECT_EQ(defaults->settings.tokenTtl, 3600);
  EXPECT_FALSE(defaults->settings.autoApprove);

  auto withoutImports = parseOptions({"--no-imports"});
  ASSERT_TRUE(withoutImports);
  EXPECT_TRUE(withoutImports->settings.importsOff);
  // Checked against the earlier result to show that imports are on unless the flag is given.
  EXPECT_FALSE(defaults->settings.importsOff);

  // The brackets keep the colons of an IPv6 address apart from the one before the port. The host
  // comes back without them.
  auto ipv6 = parseOptions({"--listen", "[::1]:0"});
  ASSERT_TRUE(ipv6);
  EXPECT_EQ(ipv6->host, "::1");
}

TEST(Options, BenchSeedTakesItsNumberOfTopics) {
  // Covers both ends of the allowed range, 1 and 1000000. Leading zeros are read as decimal, so
  // "007" gives 7.
  for (auto [text, topics] :
       {std::pair{"bench:1", 1}, {"bench:10000", 10000}, {"bench:1000000", 1000000}, {"bench:007", 7}}) {
    auto options = parseOptions({std::string("--seed=") + text});
    ASSERT_TRUE(options) << text << ": " << options.error().message();
    // The number is split off: the seed is plain "bench" and the count goes to its own field.
    EXPECT_EQ(options->seed, "bench");
    EXPECT_EQ(options->benchTopics, topics);
  }
}

// Each row is one wrong command line with its full message. The texts are compared exactly, so
// rewording a message in the parser means changing it here too. A bare "bench" counts as an
// unknown seed, while "bench:" is already a bench seed whose number is wrong.
TEST(Options, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--listen", "8080"}, "--listen looks like HOST:PORT, got \"8080\""},
      {{"--listen", "127.0.0.1:99999"}, "the port of --listen is from 0 to 65535, got 99999"},
      {{"--seed", "full"}, "--seed knows demo and bench:N, got \"full\""},
      {{"--seed", "bench"}, "--seed knows demo and bench:N, got \"bench\""},
      {{"--seed", "bench:"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:\""},
      {{"--seed", "bench:0"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:0\""},
      {{"--seed", "bench:-5"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:-5\""},
      {{"--seed", "bench:+5"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:+5\""},
      {{"--seed", "bench:1e4"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:1e4\""},
      {{"--seed", "bench: 10"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench: 10\""},
      {{"--seed", "bench:1000001"}, "--seed bench:N takes N topics from 1 to 1000000, got \"bench:1000001\""},
      {{"--seed", "bench:99999999999999999999"},
       "--seed bench:N takes N topics from 1 to 1000000, got \"bench:99999999999999999999\""},
      {{"--token-ttl", "soon"}, "a duration looks like 90s, 15m or 1h, got \"soon\""},
      {{"--token-ttl", "0s"}, "a duration looks like 90s, 15m or 1h, got \"0s\""},
      {{"--db"}, "--db needs a value"},
      {{"--auto-approve="}, "--auto-approve takes an account name, or nothing"},
      {{"--verbose"}, "unknown flag \"--verbose\""},
      {{"--no-imports=yes"}, "--no-imports takes no value"},
  };
  for (const auto& c : cases) {
    auto options = parseOptions(c.args);
    ASSERT_FALSE(options) << c.message;
    EXPECT_EQ(options.error().message(), c.message);
  }
}

// The account is optional, so the parser has to judge the argument that follows: "robin" is taken
// as the account, "--db" is left to be read as the next flag.
TEST(Options, AutoApproveTakesAnOptionalAccount) {
  struct Case {
    std::vector<std::string> args;
    std::string account;
    std::string db;
  } cases[] = {
      {{"--auto-approve"}, "", ":memory:"},
      {{"--auto-approve", "--db", "x.db"}, "", "x.db"},
      {{"--auto-approve", "robin"}, "robin", ":memory:"},
      {{"--auto-approve=robin", "--db", "x.db"}, "robin", "x.db"},
  };
  for (const auto& c : cases) {
    auto options = parseOptions(c.args);
    ASSERT_TRUE(options) << options.error().message();
    EXPECT_TRUE(options->settings.autoApprove);
    EXPECT_EQ(options->settings.autoApproveAccount, c.account);
    // Shows that the flag after "--auto-approve" still took effect, or that the default stayed
    // when there was none.
    EXPECT_EQ(options->db, c.db);
  }
}

TEST(Options, DurationsTakeSecondsMinutesOrHours) {
  // A number without a unit counts as seconds.
  EXPECT_EQ(*parseDuration("45"), 45);
  // 15 times 60 seconds; the hours below are 2 times 3600.
  EXPECT_EQ(*parseDuration("15m"), 900);
  EXPECT_EQ(*parseDuration("2h"), 7200);
  // Days are not a known unit, and a sign is refused even when the unit is right.
  EXPECT_FALSE(parseDuration("1d"));
  EXPECT_FALSE(parseDuration("-5s"));
}

}  // namespace
}  // namespace plovrin::sandbox
