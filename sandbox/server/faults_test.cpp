// Faults on purpose: the --faults plan, the choice of each request's fault, and what a client
// sees of each fault over HTTP.
#include "sandbox/server/faults.h"

#include <gtest/gtest.h>

#include <map>

#include "sandbox/server/options.h"
#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// The rates are compared for equality, not nearness, so the parser must give the same double for
// the text 0.1 as the compiler gives for the literal.
TEST(FaultPlans, ThePlanSetsRatesSeedDelayAndScope) {
  auto plan = parseFaults("seed=7,drop=0.1,delay=0.2:200ms,error=0.05,truncate=0.15");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->seed, 7u);
  EXPECT_EQ(plan->drop, 0.1);
  EXPECT_EQ(plan->delay, 0.2);
  EXPECT_EQ(plan->delayMilliseconds, 200);
  EXPECT_EQ(plan->error, 0.05);
  EXPECT_EQ(plan->truncate, 0.15);
  EXPECT_FALSE(plan->signIn);

  // A fault with rate 0 still has its time read and kept (2s becomes 2000 milliseconds), and a
  // plan without a seed keeps the default of 1.
  auto alone = parseFaults("error=1,delay=0:2s,sign-in=on");
  ASSERT_TRUE(alone) << alone.error().message();
  EXPECT_EQ(alone->seed, 1u);
  EXPECT_EQ(alone->error, 1);
  EXPECT_EQ(alone->delayMilliseconds, 2000);
  EXPECT_TRUE(alone->signIn);
  // A rate of 0 parses well but causes no fault, and any() looks at the four rates alone, so a
  // seed does not make a plan active.
  EXPECT_FALSE(parseFaults("seed=3,drop=0")->any());

  auto options = parseOptions({"--faults", "seed=2,error=0.5"});
  ASSERT_TRUE(options) << options.error().message();
  EXPECT_EQ(options->faults.error, 0.5);
  EXPECT_EQ(options->faultsText, "seed=2,error=0.5");
}

// Each case needs only a piece of the message, so the wording around it may change. The trailing
// comma in "drop=0.1," must count as an empty item, not be skipped, and 0.6 + 0.5 is refused
// although each rate is valid by itself.
TEST(FaultPlans, BadPlansAreRefusedWithTheReason) {
  struct Case {
    const char* plan;
    const char* message;
  } cases[] = {
      {"", "give at least one fault"},
      {"drop", "\"drop\" is not key=value"},
      {"drop=0.1,", "\"\" is not key=value"},
      {"lose=0.1", "unknown key \"lose\""},
      {"drop=1.5", "drop is a rate from 0 to 1"},
      {"drop=-0.1", "drop is a rate from 0 to 1"},
      {"error=nan", "error is a rate from 0 to 1"},
      {"error=inf", "error is a rate from 0 to 1"},
      {"truncate=", "truncate is a rate from 0 to 1"},
      {"truncate=10%", "truncate is a rate from 0 to 1"},
      {"delay=0.1", "delay is a rate and a time"},
      {"delay=0.1:200", "the delay's time looks like 200ms or 2s"},
      {"delay=0.1:2m", "the delay's time looks like 200ms or 2s"},
      {"delay=0.1:61s", "at most 60s"},
      {"delay=0.1:-5ms", "the delay's time looks like 200ms or 2s"},
      {"delay=x:5ms", "delay is a rate from 0 to 1"},
      {"seed=abc", "the seed is a whole number"},
      {"seed=-1", "the seed is a whole number"},
      {"seed=1,seed=2", "seed is given twice"},
      {"drop=0.6,error=0.5", "the rates add up to 1.1, more than 1"},
      {"sign-in=yes", "sign-in is on or off"},
  };
  for (const auto& c : cases) {
    auto plan = parseFaults(c.plan);
    ASSERT_FALSE(plan) << c.plan;
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // message begins with the flag's name.
    EXPECT_EQ(plan.error().message().rfind("--faults: ", 0), 0u) << plan.error().message();
    EXPECT_NE(plan.error().message().find(c.message), std::string::npos)
        << c.plan << ": " << plan.error().message();
  }
  // The same refusal has to come through parseOptions, which hands on the error of parseFaults.
  auto options = parseOptions({"--faults", "drop=2"});
  ASSERT_FALSE(options);
  EXPECT_NE(options.error().message().find("drop is a rate from 0 to 1"), std::string::npos);
}

// The four rates add up to 0.7, which leaves 0.3 of the requests, about 3000 of 10000, without a
// fault.
TEST(FaultChoice, TheSameSeedChoosesTheSameFaultsAtTheGivenRates) {
  FaultPlan plan = *parseFaults("seed=7,drop=0.1,delay=0.1:1ms,error=0.2,truncate=0.3");
  std::map<Fault, int> counts;
  std::vector<Fault> first;
  for (uint64_t n = 0; n < 10000; ++n) {
    first.push_back(chooseFault(plan, n));
    ++counts[first.back()];
  }
  // A second pass gives the same answers only if the choice depends on the plan and the number
  // alone, not on the calls made before.
  for (uint64_t n = 0; n < 10000; ++n) ASSERT_EQ(chooseFault(plan, n), first[n]) << n;
  // Rates hold to within a few percent over ten thousand requests.
  EXPECT_NEAR(counts[Fault::drop], 1000, 150);
  // The margins are about five standard deviations: for a rate of 0.1 over 10000 requests one is
  // about 30, for 0.2 it is 40. With the seed fixed, the counts do not vary between runs.
  EXPECT_NEAR(counts[Fault::delay], 1000, 150);
  EXPECT_NEAR(counts[Fault::error], 2000, 200);
  EXPECT_NEAR(counts[Fault::truncate], 3000, 250);
  EXPECT_NEAR(counts[Fault::none], 3000, 250);

  FaultPlan other = plan;
  other.seed = 8;
  int differ = 0;
  // Two unrelated choices at these rates agree by chance about 24 times in 100 (0.01 + 0.01 + 0.04
  // + 0.09 + 0.09), so some 76 should differ; 20 is a loose lower bound.
  for (uint64_t n = 0; n < 100; ++n) differ += chooseFault(other, n) != first[n];
  EXPECT_GT(differ, 20);

  // Rates 0 and 1 must hold for every number, without a stray exception at either end of the
  // range.
  FaultPlan never = *parseFaults("seed=7,error=0");
  FaultPlan always = *parseFaults("seed=7,error=1");
  for (uint64_t n = 0; n < 1000; ++n) {
    EXPECT_EQ(chooseFault(never, n), Fault::none);
    EXPECT_EQ(chooseFault(always, n), Fault::error);
  }
}

TEST(FaultChoice, SignInAndTheApprovalPageAreLeftAloneUnlessAsked) {
  FaultPlan plan = *parseFaults("error=1");
  EXPECT_FALSE(faultsApplyTo(plan, "/oauth/token"));
  EXPECT_FALSE(faultsApplyTo(plan, "/oauth/device/code"));
  EXPECT_FALSE(faultsApplyTo(plan, "/device"));
  EXPECT_TRUE(faultsApplyTo(plan, "/v1/me"));
  EXPECT_TRUE(faultsApplyTo(plan, "/v1/categories"));
  // This path merely begins like the approval page's, so matching "/device" as a prefix would
  // wrongly exempt it.
  EXPECT_TRUE(faultsApplyTo(plan, "/devices"));
  EXPECT_TRUE(faultsApplyTo(plan, "/covers/abc"));
  plan.signIn = true;
  EXPECT_TRUE(faultsApplyTo(plan, "/oauth/token"));
  EXPECT_TRUE(faultsApplyTo(plan, "/device"));
}

// A plan of `text` whose seed gives the first request that fault and the second none.
FaultPlan firstRequestFails(const std::string& text, Fault fault) {
  FaultPlan plan = *parseFaults(text);
  // At a rate of 0.5 about one seed in four fits (0.5 for the fault, times 0.5 for none after it),
  // so the search normally ends within a few steps. Any seed in the text is overwritten here.
  for (plan.seed = 1; plan.seed < 1000; ++plan.seed) {
    if (chooseFault(plan, 0) == fault && chooseFault(plan, 1) == Fault::none) break;
  }
  return plan;
}

TEST(FaultsOverHTTP, ErrorsAndDropsComeBeforeAnyChange) {
  for (Fault fault : {Fault::error, Fault::drop}) {
    bool drop = fault == Fault::drop;
    SCOPED_TRACE(drop ? "drop" : "error");
    // Sign-in is not touched by faults, so the first request that is comes after it.
    TestSandbox sandbox({}, false, firstRequestFails(drop ? "drop=0.5" : "error=0.5", fault));
    sandbox.signIn();
    httplib::Client client("127.0.0.1", sandbox.port());
    // Bounds the wait for a reply, so a server that neither answers nor closes fails the test
    // instead of hanging it.
    client.set_read_timeout(5);
    httplib::Headers auth{{"Authorization", "Bearer " + sandbox.token}};

    auto created = client.Post("/v1/categories", auth, JSON{{"name", "Films"}}.dump(), "application/json");
    if (drop) {
      ASSERT_FALSE(created);  // not a byte of reply
      // A read error means the connection was made and then ended without a reply; a refused
      // connection would be reported differently.
      EXPECT_EQ(created.error(), httplib::Error::Read);
    } else {
      ASSERT_TRUE(created);
      EXPECT_EQ(created->status, 503);
      EXPECT_NE(JSON::parse(created->body).value("message", "").find("on purpose"), std::string::npos);
    }
    // This is request number 1, which the chosen seed leaves alone. Its empty list shows that the
    // failed POST stored nothing.
    auto list = client.Get("/v1/categories", auth);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->status, 200);
    EXPECT_EQ(JSON::parse(list->body)["data"], JSON::array());
  }
}

TEST(FaultsOverHTTP, ATruncatedReplyComesAfterTheChangeWasKept) {
  TestSandbox sandbox({}, false, firstRequestFails("truncate=0.5", Fault::truncate));
  sandbox.signIn();
  httplib::Client client("127.0.0.1", sandbox.port());
  client.set_read_timeout(5);
  httplib::Headers auth{{"Authorization", "Bearer " + sandbox.token}};

  auto created = client.Post("/v1/categories", auth, JSON{{"name", "Films"}}.dump(), "application/json");
  ASSERT_FALSE(created);  // fewer bytes than the reply's Content-Length, then the end of the stream
  EXPECT_EQ(created.error(), httplib::Error::Read);

  // The client saw a failure, yet exactly one category must be there: a client that blindly
  // repeats the POST would be repeating a change already made.
  auto list = client.Get("/v1/categories", auth);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200);
  JSON data = JSON::parse(list->body)["data"];
  ASSERT_EQ(data.size(), 1u) << data.dump();
  EXPECT_EQ(data[0]["name"], "Films");
}

}  // namespace
}  // namespace plovrin::sandbox
