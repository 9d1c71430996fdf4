/*
 * Checks unpack when the archive's name alone says which form to read. Each test builds its
 * archive in memory, with makeArchive's last argument choosing ZIP or gzip-compressed tar, and
 * compares the bytes or the error message that comes back.
 */
#include "update/archive.h"

#include <gtest/gtest.h>

#include "update/archive_testing.h"

namespace plovrin::update {
namespace {

using testing::ArchiveEntry;
using testing::elfProgram;
using testing::makeArchive;
using testing::peProgram;

// A neighbouring entry stands before the program in the tar, so the walk has to go past it.
TEST(Unpack, TakesTheProgramOfEachForm) {
  auto tar = makeArchive({{"README.md", "read me"}, {"plovrin", elfProgram}}, false);
  auto fromTar = unpack("plovrin-0.7.1-linux-amd64.tar.gz", tar);
  ASSERT_TRUE(fromTar) << fromTar.error().message();
  EXPECT_EQ(*fromTar, elfProgram);

  auto zip = makeArchive({{"plovrin.exe", peProgram}}, true);
  auto fromZip = unpack("plovrin-0.7.1-windows-amd64.zip", zip);
  ASSERT_TRUE(fromZip) << fromZip.error().message();
  EXPECT_EQ(*fromZip, peProgram);
}

TEST(Unpack, RefusesWhatIsNotTheProgram) {
  const std::string name = "plovrin-0.7.1-linux-amd64.tar.gz";
  const struct {
    std::vector<ArchiveEntry> entries;
    std::string message;
  } cases[] = {
      {{{"/plovrin", elfProgram}}, name + " holds no plovrin binary"},
      {{{"../plovrin", elfProgram}}, name + " holds no plovrin binary"},
      {{{"bin/plovrin", elfProgram}}, name + " holds no plovrin binary"},
      {{{"plovrin", "/usr/bin/plovrin", true}},
       name + " holds a plovrin that is not a program for this platform"},
      {{{"plovrin", ""}}, name + " holds a plovrin that is not a program for this platform"},
      {{{"plovrin", "#!/bin/sh\nrm -rf ~\n"}},
       name + " holds a plovrin that is not a program for this platform"},
      {{{"plovrin", peProgram}}, name + " holds a plovrin that is not a program for this platform"},
  };
  for (const auto& c : cases) {
    auto got = unpack(name, makeArchive(c.entries, false));
    // Ends the test on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().message(), c.message);
  }
  // The ending .zip makes plovrin.exe the wanted name, so an entry called plovrin does not count,
  // whatever it holds.
  auto noExe = unpack("plovrin-0.7.1-windows-amd64.zip", makeArchive({{"plovrin", elfProgram}}, true));
  ASSERT_FALSE(noExe);
  EXPECT_EQ(noExe.error().message(), "plovrin-0.7.1-windows-amd64.zip holds no plovrin.exe");
}

TEST(Unpack, UnreadableBytesSayWhichFile) {
  // Plain text, no bytes at all, and a real archive cut off after 40 bytes.
  for (std::string bytes : {std::string("not an archive at all"), std::string(),
                            makeArchive({{"plovrin", elfProgram}}, false).substr(0, 40)}) {
    auto got = unpack("x.tar.gz", bytes);
    ASSERT_FALSE(got);
    // Both answers are accepted, since a reader may see such bytes as damaged or as an archive
    // without entries.
    EXPECT_TRUE(got.error().message().starts_with("open x.tar.gz: ") ||
                got.error().message() == "x.tar.gz holds no plovrin binary")
        << got.error().message();
  }
}

TEST(Unpack, ABombIsRefusedBeforeItFillsTheMemory) {
  // Compresses to almost nothing, and is larger than the bound once unpacked.
  const std::size_t bound = 1 << 20;
  // Starts with a genuine program, so only the size, 1 MiB and more, can be why it is refused.
  std::string huge = elfProgram + std::string(bound, '\0');
  auto got = unpack("bomb.tar.gz", makeArchive({{"plovrin", huge}}, false), bound);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "bomb.tar.gz holds a plovrin that is not a program for this platform");
}

}  // namespace
}  // namespace plovrin::update
