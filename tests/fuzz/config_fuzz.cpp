// The configuration file's text: anything either reads as a Config or is refused with a message
// (the file may have been edited by hand, cut short, or be something else entirely). A Config
// that reads is written back to a text that reads as the same Config, so that saving a loaded
// file never loses or changes a sign-in.
#include <string>

#include "config/config.h"
#include "fuzz_check.h"

namespace {

bool sameConfig(const plovrin::Config& a, const plovrin::Config& b) {
  return a.Host == b.Host && a.Token == b.Token && a.RefreshToken == b.RefreshToken &&
         a.Username == b.Username;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovrin;
  auto config = parseConfig(fuzz::textOf(data, size));
  if (!config) {
    FUZZ_CHECK(!config.error().message().empty());
    return 0;
  }
  FUZZ_CHECK(!config->Host.empty());
  const std::string text = encodeConfig(*config);
  FUZZ_CHECK(text.ends_with("}\n"));
  auto again = parseConfig(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(sameConfig(*config, *again));
  FUZZ_CHECK(encodeConfig(*again) == text);
  return 0;
}
