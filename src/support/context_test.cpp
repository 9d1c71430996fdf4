// Waiting on a context: the whole pause, or less when the context is cancelled.
#include "support/context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace plovrin {
namespace {

TEST(ContextSleep, WaitsOrEndsWithTheContext) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Context::background().sleep(std::chrono::milliseconds(30)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  Context cancelled = Context::background();
  // The thread cancels its own copy, so the test passes only if copies share one state.
  std::thread canceller([cancelled] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancelled.cancel();
  });
  start = std::chrono::steady_clock::now();
  auto slept = cancelled.sleep(std::chrono::seconds(30));
  // Joined before the ASSERT, which leaves the test on failure: destroying a joinable thread would
  // terminate the program.
  canceller.join();
  ASSERT_FALSE(slept);
  EXPECT_NE(errorAs<CancelledError>(slept.error()), nullptr);
  // Well above the 50 ms until the cancel, yet far below the full 30 s pause.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace plovrin
