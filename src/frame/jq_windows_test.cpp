// The Windows build has no libjq: --jq is refused as a usage error, before any request, with the way
// to filter the output instead.
#include <gtest/gtest.h>

#include "support/command_test.h"

namespace plovrin {
namespace jq_windows_test {

class JqOutput : public CommandTest {};

TEST_F(JqOutput, IsRefusedBeforeAnyRequestWithTheWayToFilterInstead) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "categories", "list", "--jq", ".[].name"},
        std::vector<std::string>{"api", "me", "--jq", ".data"}}) {
    SCOPED_TRACE(args[0]);
    auto result = run(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "Error: --jq is not available in this build of plovrin; pipe --json into jq instead\n" + kUsageHint);
  }
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace jq_windows_test
}  // namespace plovrin
