#include "update/checksum.h"

#include <gtest/gtest.h>

namespace plovrin::update {
namespace {

TEST(Checksum, SHA256AsReleaseListsWriteIt) {
  const struct {
    std::string bytes;
    std::string hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Bytes past a zero count: the length is not taken from a terminator.
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  for (const auto& c : cases) {
    auto hex = sha256Hex(c.bytes);
    ASSERT_TRUE(hex) << hex.error().message();
    EXPECT_EQ(*hex, c.hex);
  }
}

}  // namespace
}  // namespace plovrin::update
