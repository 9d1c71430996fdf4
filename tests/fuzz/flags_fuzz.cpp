// The command-line parser on a small tree with a flag of every kind (cli/test_tree.h): the input
// is split into words at line breaks and NUL bytes. Any command line either runs a command or
// ends in an error that says why, never a crash; and since one tree serves many runs, running
// the same line twice gives the same outcome, the same flag values and the same output.
#include <string>
#include <string_view>
#include <vector>

#include "cli/test_tree.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  if (text.empty()) return words;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == '\n' || text[at] == '\0') {
      words.emplace_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return words;
}

struct Outcome {
  bool succeeded = false;
  std::string message;
  std::string ran;
  std::string values;
  std::string out;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

Outcome run(plovrin::cli::testing::TestTree& tree, const std::vector<std::string>& argv) {
  const auto status = tree.execute(argv);
  Outcome outcome{status.ok(),    status ? "" : status.error().message(),
                  tree.ran,       tree.values(),
                  tree.out.str(), tree.err.str()};
  if (!status) FUZZ_CHECK(!outcome.message.empty());
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const auto argv = wordsOf(plovrin::fuzz::textOf(data, size));
  plovrin::cli::testing::TestTree tree;
  const Outcome first = run(tree, argv);
  const Outcome second = run(tree, argv);
  FUZZ_CHECK(first == second);
  return 0;
}
