/*
 * Checks unpack against archives built in memory: what it takes for each platform, what it refuses
 * and with which message. Messages are compared whole where unpack words them itself, and only by
 * their "open <name>: " start where the reason comes from the archive reader. The last tests cover
 * the two bounds, one on the program and one on all bytes unpacked, and a cancelled context.
 */
#include <gtest/gtest.h>

#include "support/archive_testing.h"
#include "update/archive.h"

namespace plovrin::update {
namespace {

using testing::ArchiveEntry;
using testing::Elf;
using testing::kElfProgram;
using testing::kPeProgram;
using testing::makeArchive;

const std::string kLinux = "linux-amd64";
const std::string kWindows = "windows-amd64";

// Supplies a context that is not cancelled and no progress callback, so a test states only what it
// is about.
Result<std::string> unpackFor(std::string_view platform, std::string_view name, std::string_view bytes,
                              std::size_t maxBytes = kMaxExecutableBytes) {
  return unpack(name, bytes, platform, Context::background(), maxBytes);
}

TEST(Unpack, TakesTheProgramOfEachPlatformsForm) {
  // The other entry comes first, so the reader has to pass over it to reach the program.
  auto tar = makeArchive({{"README.md", "read me"}, {"plovrin", kElfProgram}}, false);
  auto fromTar = unpackFor(kLinux, "plovrin-0.7.1-linux-amd64.tar.gz", tar);
  ASSERT_TRUE(fromTar) << fromTar.error().message();
  EXPECT_EQ(*fromTar, kElfProgram);

  auto zip = makeArchive({{"plovrin.exe", kPeProgram}}, true);
  auto fromZip = unpackFor(kWindows, "plovrin-0.7.1-windows-amd64.zip", zip);
  ASSERT_TRUE(fromZip) << fromZip.error().message();
  EXPECT_EQ(*fromZip, kPeProgram);
}

TEST(Unpack, RefusesWhatIsNotTheProgram) {
  const std::string name = "plovrin-0.7.1-linux-amd64.tar.gz";
  // Several different causes share this message: a link, an empty file, a script, and programs of
  // another format or machine.
  const std::string notAProgram = name + " holds a plovrin that is not a program for this platform";
  const struct {
    std::vector<ArchiveEntry> entries;
    std::string message;
  } cases[] = {
      {{{"/plovrin", kElfProgram}}, name + " holds no plovrin binary"},
      {{{"../plovrin", kElfProgram}}, name + " holds no plovrin binary"},
      {{{"bin/plovrin", kElfProgram}}, name + " holds no plovrin binary"},
      {{{"plovrin", "/usr/bin/plovrin", true}}, notAProgram},
      {{{"plovrin", ""}}, notAProgram},
      {{{"plovrin", "#!/bin/sh\nrm -rf ~\n"}}, notAProgram},
      {{{"plovrin", kPeProgram}}, notAProgram},
      // The magic bytes alone, and an ELF file for another machine.
      {{{"plovrin", std::string("\x7f") + "ELF" + std::string(200, 'j')}}, notAProgram},
      {{{"plovrin", Elf{.machine = 183}.bytes()}}, notAProgram},
      // Two of them: which one would run is not for the archive to decide.
      {{{"plovrin", std::string("\x7f") + "ELF junk"}, {"plovrin", kElfProgram}},
       name + " holds more than one plovrin"},
      {{{"plovrin", kElfProgram}, {"plovrin", kElfProgram}}, name + " holds more than one plovrin"},
  };
  for (const auto& c : cases) {
    auto got = unpackFor(kLinux, name, makeArchive(c.entries, false));
    // Has to stop the test rather than only record a failure, since the next line reads the error
    // of a result that must not be a success.
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(Unpack, ThePlatformNotTheNameSaysWhichFormToRead) {
  // A ZIP of a Windows program listed for Linux under a name that ends in .zip.
  auto zip = makeArchive({{"plovrin.exe", kPeProgram}}, true);
  // The platform asks for a gzip-compressed tar, so the ZIP's bytes are unreadable although the
  // name would fit them.
  auto got = unpackFor(kLinux, "plovrin-9.9.9-linux-amd64.zip", zip);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("open plovrin-9.9.9-linux-amd64.zip: "))
      << got.error().message();

  auto noExe =
      unpackFor(kWindows, "plovrin-0.7.1-windows-amd64.zip", makeArchive({{"plovrin", kElfProgram}}, true));
  ASSERT_FALSE(noExe);
  EXPECT_EQ(noExe.error().message(), "plovrin-0.7.1-windows-amd64.zip holds no plovrin.exe");
  // Two identical programs are refused as well: the rule counts entries and does not compare their
  // content.
  auto twice = unpackFor(kWindows, "p.zip",
                         makeArchive({{"plovrin.exe", kPeProgram}, {"plovrin.exe", kPeProgram}}, true));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message(), "p.zip holds more than one plovrin.exe");
}

TEST(Unpack, UnreadableBytesSayWhichFile) {
  // Plain text, no bytes at all, and a real archive cut off after 40 bytes.
  for (std::string bytes : {std::string("not an archive at all"), std::string(),
                            makeArchive({{"plovrin", kElfProgram}}, false).substr(0, 40)}) {
    auto got = unpackFor(kLinux, "x.tar.gz", bytes);
    ASSERT_FALSE(got);
    // Either answer will do: the reader may find the bytes unreadable, or take them for an archive
    // without entries.
    EXPECT_TRUE(got.error().message().starts_with("open x.tar.gz: ") ||
                got.error().message() == "x.tar.gz holds no plovrin binary")
        << got.error().message();
  }
}

TEST(Unpack, ABombIsRefusedBeforeItFillsTheMemory) {
  // Compresses to almost nothing, and is larger than the bound once unpacked.
  const std::size_t bound = 1 << 20;
  // The entry begins as a genuine program, so its size is the one reason to refuse it. It passes
  // the program's bound of 1 MiB while the total has to stay within 2 MiB, or the other message
  // would come.
  std::string huge = kElfProgram + std::string(bound, '\0');
  auto got = unpackFor(kLinux, "bomb.tar.gz", makeArchive({{"plovrin", huge}}, false), bound);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "bomb.tar.gz holds a plovrin that is not a program for this platform");
}

TEST(Unpack, AnEntryOfAnotherNameCountsTowardsTheBoundAndCanBeCancelled) {
  // Before the program, an entry that unpacks to more than all of a release may: twice the bound of
  // the program.
  const std::size_t bound = 1 << 20;
  // 2097153 zero bytes, one more than the 2 MiB allowed in all. The program after them is never
  // reached.
  const std::string bomb =
      makeArchive({{"README.md", std::string(2 * bound + 1, '\0')}, {"plovrin", kElfProgram}}, false);
  auto bounded = unpackFor(kLinux, "bomb.tar.gz", bomb, bound);
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().message(), "bomb.tar.gz unpacks to more than 2 MiB; it is no release");

  Context cancelled = Context::background();
  cancelled.cancel();
  // Called directly because unpackFor has a fixed context. The default bound is far above this
  // archive's size, so only the cancelling can stop it.
  auto stopped = unpack("bomb.tar.gz", bomb, kLinux, cancelled);
  ASSERT_FALSE(stopped);
  // Looks for the error's type, so the wording of the message may change.
  EXPECT_NE(errorAs<CancelledError>(stopped.error()), nullptr) << stopped.error().message();
}

}  // namespace
}  // namespace plovrin::update
