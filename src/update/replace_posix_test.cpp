/*
 * These tests run replaceExecutableAt on real files inside a temporary folder, with short words
 * such as "first" and "second" standing in for program bytes. Each writes a program, replaces it,
 * then reads the disk to see which bytes lie under which name. Two cover a swap that succeeds,
 * directly and through a link, and two a failure that must leave the old bytes in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/locked_folder.h"
#include "support/temp_folder.h"
#include "update/replace.h"

namespace plovrin::update {
namespace {
namespace fs = std::filesystem;

// Reads in binary so the bytes compare exactly. A file that cannot be opened reads as "", so a
// missing program shows up as a mismatch with the expected text.
std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stream is a temporary, closed at the end of its statement, so the content is on disk before
// the mode changes.
void writeProgram(const std::string& path, const std::string& content, fs::perms mode) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, mode);
}

TEST(ReplaceExecutable, TheNewOneTakesTheNameAndTheOldOneStaysBeside) {
  TempFolder folder;
  const std::string path = folder.path("plovrin");
  // These bits are mode 0750, which a newly created file would not get by default, so the later
  // check shows they were carried over.
  writeProgram(path, "first", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(replaceExecutableAt(path, "second"));
  EXPECT_EQ(contentOf(path), "second");
  EXPECT_EQ(contentOf(path + ".old"), "first");
  EXPECT_FALSE(fs::exists(path + ".new"));
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec)
      << "the program keeps its permissions";

  // The next update removes the .old of the one before.
  ASSERT_TRUE(replaceExecutableAt(path, "third"));
  EXPECT_EQ(contentOf(path), "third");
  EXPECT_EQ(contentOf(path + ".old"), "second");
}

TEST(ReplaceExecutable, ALinkIsFollowedToTheProgram) {
  TempFolder folder;
  const std::string program = folder.path("plovrin-0.7.0");
  writeProgram(program, "first", fs::perms::owner_all);
  fs::create_symlink(program, folder.path("plovrin"));
  ASSERT_TRUE(replaceExecutableAt(folder.path("plovrin"), "second"));
  // Read through the real name: had the link itself been replaced, this file would still hold
  // "first".
  EXPECT_EQ(contentOf(program), "second");
  EXPECT_TRUE(fs::is_symlink(folder.path("plovrin")));
}

TEST(ReplaceExecutable, NoPermissionChangesNothing) {
  TempFolder folder;
  const std::string path = folder.path("plovrin");
  writeProgram(path, "first", fs::perms::owner_all);
  Status replaced = ok();
  {
    // The inner block ends the lock before the assertions read the folder.
    LockedFolder locked(folder.path());
    if (!locked.locked()) GTEST_SKIP() << "this file system cannot lock a folder";
    replaced = replaceExecutableAt(path, "second");
  }
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message(),
            "no permission to replace " + path + "; run the update as the user who installed it");
  EXPECT_EQ(contentOf(path), "first");
}

TEST(ReplaceExecutable, AFailedWriteLeavesTheProgramAsItWas) {
  TempFolder folder;
  const std::string path = folder.path("plovrin");
  writeProgram(path, "first", fs::perms::owner_all);
  // A folder waiting under the ".new" name: the new file cannot be written there.
  fs::create_directories(path + ".new/inside");
  auto replaced = replaceExecutableAt(path, "second");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(contentOf(path), "first");
}

}  // namespace
}  // namespace plovrin::update
