// The program check of a release's executable: by its header, for the platform.
#include "update/program_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "build_info.h"
#include "platform/platform.h"
#include "support/program_testing.h"

namespace plovrin::update {
namespace {

using testing::Elf;
using testing::Pe;

// Most refused rows change one field of a header that passes, so each shows that this field alone
// decides. The DLL's 0x2022 still has the executable bit 0x0002 set, and only 0x2000 rules it out.
// The ELF magic with junk is 104 bytes long, so it passes the length check and fails on its class
// byte. In "MZ and junk" the signature offset reads as 0xFFFFFFFF, far past the 302 bytes, which
// must give false and not an exception.
TEST(ProgramFormat, TheHeaderDecidesNotTheMagicBytes) {
  const struct {
    std::string what;
    std::string bytes;
    std::string platform;
    bool program;
  } cases[] = {
      {"a position-independent x86-64 ELF", Elf{}.bytes(), "linux-amd64", true},
      {"an executable x86-64 ELF", Elf{.type = 2}.bytes(), "linux-amd64", true},
      {"an AArch64 ELF", Elf{.machine = 183}.bytes(), "linux-amd64", false},
      {"an AArch64 ELF on arm64", Elf{.machine = 183}.bytes(), "linux-arm64", true},
      {"a 32-bit ELF", Elf{.cls = 1}.bytes(), "linux-amd64", false},
      {"a big-endian ELF", Elf{.data = 2}.bytes(), "linux-amd64", false},
      {"a relocatable object", Elf{.type = 1}.bytes(), "linux-amd64", false},
      {"a core dump", Elf{.type = 4}.bytes(), "linux-amd64", false},
      {"the magic bytes and junk", std::string("\x7f") + "ELF" + std::string(100, 'j'), "linux-amd64", false},
      {"an ELF header cut short", Elf{}.bytes().substr(0, 40), "linux-amd64", false},
      {"a Windows program", Pe{}.bytes(), "linux-amd64", false},
      {"an x86-64 console program", Pe{}.bytes(), "windows-amd64", true},
      {"a window program", Pe{.subsystem = 2}.bytes(), "windows-amd64", false},
      {"a DLL", Pe{.characteristics = 0x2022}.bytes(), "windows-amd64", false},
      {"a 32-bit PE", Pe{.magic = 0x10B}.bytes(), "windows-amd64", false},
      {"an ARM64 PE", Pe{.machine = 0xAA64}.bytes(), "windows-amd64", false},
      {"MZ and junk", "MZ" + std::string(300, '\xff'), "windows-amd64", false},
      {"a PE cut inside its header", Pe{}.bytes().substr(0, 0x90), "windows-amd64", false},
      {"an ELF", Elf{}.bytes(), "windows-amd64", false},
      {"anything, for a platform without releases", Elf{}.bytes(), "plan9-386", false},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(isProgramFor(c.bytes, c.platform), c.program) << c.what;
}

// Complements the built headers above with a real linked file, the running test itself. It can
// pass only where build::kPlatform is one of the names isProgramFor knows.
TEST(ProgramFormat, ThisVeryTestIsAProgramOfItsPlatform) {
  auto self = platform::executablePath();
  ASSERT_TRUE(self) << self.error().message();
  auto bytes = platform::readFile(*self);
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_TRUE(isProgramFor(*bytes, build::kPlatform)) << *self << " for " << build::kPlatform;
}

}  // namespace
}  // namespace plovrin::update
