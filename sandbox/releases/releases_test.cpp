// The release list and its files, from a folder of release archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sandbox/releases/release_name.h"
#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Gives each test a fresh temporary folder to hand to the sandbox as releasesDir, and removes it
// with its contents afterwards.
class Releases : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this must be an array that can be
    // changed, not a pointer to a literal.
    char pattern[] = "/tmp/plovrin-releases-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string& name, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // content is written out before a request reads it.
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  }

  std::string dir;
};

TEST_F(Releases, TheHighestVersionIsListedWithChecksumsAndItsFilesAreServed) {
  // As text "0.6.9" sorts after "0.10.0", so this archive catches a latest version chosen by
  // comparing strings.
  write("plovrin-0.6.9-linux-amd64.tar.gz", "old");
  write("plovrin-0.10.0-windows-amd64.zip", "abc");
  write("plovrin-0.10.0-linux-amd64.tar.gz", "");
  write("plovrin-0.10.0.md", "Faster lists.");
  write("secrets.txt", "not a release");
  TestSandbox sandbox([&](Settings& s) { s.releasesDir = dir; });

  Answer list = sandbox.get("/v1/downloads/cli");  // no sign-in needed
  ASSERT_EQ(list.status, 200) << list.text;
  EXPECT_EQ(list.body["version"], "0.10.0");
  EXPECT_EQ(list.body["notes"], "Faster lists.");
  // Of the five files only the two archives of 0.10.0 are listed: the older archive, the notes and
  // the text file are not.
  ASSERT_EQ(list.body["files"].size(), 2u);
  // Files are sorted by name, which puts linux at 0 and windows at 1 although windows was written
  // first.
  JSON windows = list.body["files"][1];
  EXPECT_EQ(windows["platform"], "windows-amd64");
  EXPECT_EQ(windows["name"], "plovrin-0.10.0-windows-amd64.zip");
  EXPECT_EQ(windows["size"], 3);
  // The well-known digest of "abc", so the check does not lean on the sandbox's own hashing.
  EXPECT_EQ(windows["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(list.body["files"][0]["sha256"],
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  std::string url = windows["url"];
  ASSERT_EQ(url.rfind(sandbox.baseURL(), 0), 0u) << url;
  // The listed url is absolute while get takes a path, so the base address is cut off.
  Answer file = sandbox.get(url.substr(sandbox.baseURL().size()));
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.text, "abc");

  // The text file does exist in the folder, but its name is no release name. The next line tries
  // it with an encoded slash.
  EXPECT_EQ(sandbox.get("/downloads/cli/files/secrets.txt").status, 404);
  EXPECT_EQ(sandbox.get("/downloads/cli/files/..%2Fsecrets.txt").status, 404);
}

TEST(ReleaseNames, OnlyVersionedArchivesForOnePlatformAreReleases) {
  // The refused names fail at different steps: 0.10 ends where a second dot is due, "0..0" has a
  // part without digits, "linux-" leaves the second word empty, and 99999999999 does not fit an
  // int.
  struct Case {
    const char* name;
    const char* version;  // nullptr: not a release
    const char* platform;
  } cases[] = {
      {"plovrin-0.10.0-linux-amd64.tar.gz", "0.10.0", "linux-amd64"},
      {"plovrin-1.2.3-windows-arm64.zip", "1.2.3", "windows-arm64"},
      {"plovrin-0.0.0-darwin-386.zip", "0.0.0", "darwin-386"},
      {"plovrin-0.10.0.md", nullptr, nullptr},
      {"plovrin-0.10-linux-amd64.zip", nullptr, nullptr},
      {"plovrin-0.10.0.1-linux-amd64.zip", nullptr, nullptr},
      {"plovrin-0.10.x-linux-amd64.zip", nullptr, nullptr},
      {"plovrin-0..0-linux-amd64.zip", nullptr, nullptr},
      {"plovrin-0.10.0-linux.zip", nullptr, nullptr},
      {"plovrin-0.10.0-linux-amd64-extra.zip", nullptr, nullptr},
      {"plovrin-0.10.0-Linux-amd64.zip", nullptr, nullptr},
      {"plovrin-0.10.0-linux-.zip", nullptr, nullptr},
      {"plovrin-0.10.0-linux-amd64.tar", nullptr, nullptr},
      {"plovrin-0.10.0-linux-amd64.tar.gz.sig", nullptr, nullptr},
      // The Debian package and its checksum, which scripts/release writes beside the archive.
      {"plovrin_0.10.0_amd64.deb", nullptr, nullptr},
      {"plovrin_0.10.0_amd64.deb.sha256", nullptr, nullptr},
      {"plovrin-0.10.0-linux-amd64.deb", nullptr, nullptr},
      {"other-0.10.0-linux-amd64.zip", nullptr, nullptr},
      {"plovrin-99999999999.0.0-linux-amd64.zip", nullptr, nullptr},
      {"plovrin--linux-amd64.zip", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto release = parseReleaseName(c.name);
    if (!c.version) {
      EXPECT_FALSE(release) << c.name;
      continue;
    }
    // ASSERT, because the next lines dereference the result.
    ASSERT_TRUE(release) << c.name;
    EXPECT_EQ(release->versionText, c.version);
    EXPECT_EQ(release->platform, c.platform);
  }
  auto release = parseReleaseName("plovrin-0.10.2-linux-amd64.zip");
  ASSERT_TRUE(release);
  // The middle part is read as the number ten, which is what lets versions compare by value.
  EXPECT_EQ(release->version, (std::array<int, 3>{0, 10, 2}));
}

// Covers both ways of having no release: a sandbox given no folder, and one whose folder is empty.
TEST_F(Releases, WithoutReleasesTheListIsNotFound) {
  TestSandbox none;
  Answer list = none.get("/v1/downloads/cli");
  EXPECT_EQ(list.status, 404);
  // value() falls back to "" when the key is missing, so an absent message fails just as an empty
  // one does.
  EXPECT_NE(list.body.value("message", ""), "");
  TestSandbox empty([&](Settings& s) { s.releasesDir = dir; });
  EXPECT_EQ(empty.get("/v1/downloads/cli").status, 404);
}

}  // namespace
}  // namespace plovrin::sandbox
