// The App's hook before the first request: what the program starts only for runs that talk to the
// service (its Ctrl+C watcher) must start for every such run, once, and for no other run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

struct FirstRequest : CommandTest {
  // Runs `args` counting the hook's calls and the requests, and whether a request was out before
  // the first call.
  int callsFor(const std::vector<std::string>& args, bool* requestBeforeHook = nullptr) {
    int calls = 0;
    auto result = run(args, RunOptions{.setup = [&](App& app) {
                        app.BeforeFirstRequest = [&] {
                          if (calls++ == 0 && requestBeforeHook)
                            *requestBeforeHook = !service.requests().empty();
                        };
                      }});
    EXPECT_EQ(result.code, 0) << result.err;
    return calls;
  }
};

TEST_F(FirstRequest, RunsOnceBeforeTheFirstRequestAndNeverForRunsWithoutOne) {
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("GET", "/v1/categories/films-k7qm2x",
             FakeService::json(200, R"({"data": {"id": "films-k7qm2x", "name": "Films"}})"));

  bool requestBeforeHook = true;
  EXPECT_EQ(callsFor({"categories", "list"}, &requestBeforeHook), 1);
  EXPECT_FALSE(requestBeforeHook) << "a request went out before the hook ran";
  // Two requests (the name, then the category), one call.
  EXPECT_EQ(callsFor({"categories", "view", "Films"}), 1);
  EXPECT_EQ(service.requests().size(), 3u);

  for (const std::vector<std::string>& offline : std::vector<std::vector<std::string>>{
           {"version"}, {"--help"}, {"categories", "--help"}, {"__complete", "topics", ""}}) {
    EXPECT_EQ(callsFor(offline), 0) << offline[0];
  }
  EXPECT_EQ(service.requests().size(), 3u);
}

}  // namespace
}  // namespace plovrin
