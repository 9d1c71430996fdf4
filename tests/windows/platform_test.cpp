// The Windows side of the platform layer (platform/system_windows.cpp), on the real file system and
// environment: UTF-8 paths and values through the UTF-16 API, file replacement, reading with a
// bound, and the folders and paths the system gives.

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace plovrin::platform {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with everything in it.
class Folder {
 public:
  // The random number in the name keeps runs at the same time, or the remains of an earlier one,
  // from sharing a folder.
  Folder() {
    std::random_device random;
    root_ = fs::temp_directory_path() / fmt::format("plovrin-test-{:08x}", random());
    fs::create_directories(root_);
  }
  ~Folder() {
    // The overload with an error code does not throw on a failed removal, for instance of a file
    // still open; an exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A path inside the folder, in UTF-8 as the program holds paths.
  std::string path(std::string_view name) const {
    // Going through u8string tells the library that the bytes are UTF-8. A plain std::string would
    // be read in the system's code page on Windows, and names beyond ASCII would change.
    const auto bytes = (root_ / fs::path(std::u8string(name.begin(), name.end()))).u8string();
    return std::string(bytes.begin(), bytes.end());
  }
  static fs::path native(std::string_view path) { return fs::path(std::u8string(path.begin(), path.end())); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Lists one level only, in whatever order the file system gives, so a comparison with several
// names would need sorting first.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

// The folder "plovrin" doesn't exist at first, so the first call has to make it and the second
// meets an existing file. The listing at the end must hold config.json alone, which shows that no
// temporary file stays behind.
TEST(WindowsPlatform, ReplaceFileWritesReplacesAndLeavesNothingBeside) {
  Folder folder;
  const std::string path = folder.path("plovrin/config.json");
  ASSERT_TRUE(replaceFile(path, "{\"first\": 1}", 0600, 0700));
  ASSERT_TRUE(replaceFile(path, "{\"second\": 2}", 0600, 0700));
  auto read = readFile(path);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, "{\"second\": 2}");
  EXPECT_EQ(namesIn(folder.root() / "plovrin"), std::vector<std::string>{"config.json"});
}

// Writes by the UTF-8 path and reads by a wide one, so a conversion that is wrong in the same way
// in both directions would still be noticed.
TEST(WindowsPlatform, PathsAndNamesBeyondAsciiAreTheSameFile) {
  Folder folder;
  const std::string path = folder.path("Ünïcødé 名前/été.json");
  ASSERT_TRUE(replaceFile(path, "été", 0600, 0700));
  // The file is there by its UTF-16 name, as other programs see it.
  std::ifstream in(folder.root() / fs::path(L"Ünïcødé 名前") / fs::path(L"été.json"), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "été");
  auto read = readFile(path);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, "été");
}

TEST(WindowsPlatform, AMissingFolderIsMadeOnlyWhenAsked) {
  Folder folder;
  // A last argument of 0 asks for no folder to be made, where the other tests give 0700.
  auto refused = replaceFile(folder.path("missing/config.json"), "{}", 0600, 0);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("open ")) << refused.error().message();
  EXPECT_FALSE(fs::exists(folder.root() / "missing"));
}

TEST(WindowsPlatform, AFileInTheWayOfAFolderIsAnError) {
  Folder folder;
  // Makes "plovrin" a regular file, which the next call then needs as a folder.
  ASSERT_TRUE(replaceFile(folder.path("plovrin"), "not a folder", 0600, 0700));
  auto got = replaceFile(folder.path("plovrin/config.json"), "{}", 0600, 0700);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().message().find("not a directory"), std::string::npos) << got.error().message();
}

// Only the first file is given an old time. The second has the same form of name but was just
// written, as if its writer were still at work, and the third ends in letters that are not
// hexadecimal.
TEST(WindowsPlatform, StaleTemporariesOfAKilledWriterAreRemoved) {
  Folder folder;
  const std::string stale = folder.path("config.json.tmp-0badc0de");
  const std::string fresh = folder.path("config.json.tmp-12345678");
  const std::string other = folder.path("config.json.tmp-notmine1");
  for (const auto& path : {stale, fresh, other}) std::ofstream(folder.native(path)) << "token";
  // Ten minutes old: a writer holds its own for milliseconds.
  HANDLE file =
      CreateFileW(folder.native(stale).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER old{};
  old.LowPart = now.dwLowDateTime;
  old.HighPart = now.dwHighDateTime;
  // File times count steps of 100 nanoseconds, 10,000,000 to the second, so ten minutes are
  // 6,000,000,000. That is more than 32 bits hold, hence the ull and the subtraction on the joined
  // 64-bit value.
  old.QuadPart -= 10ull * 60 * 10'000'000;
  const FILETIME then{old.LowPart, old.HighPart};
  // Sets the time of the last write; the null pointers leave the creation and access times as they
  // are.
  SetFileTime(file, nullptr, nullptr, &then);
  // The handle was opened without sharing, so the file could not be deleted while it is open. It
  // has to be closed before replaceFile runs.
  CloseHandle(file);

  ASSERT_TRUE(replaceFile(folder.path("config.json"), "{}", 0600, 0700));
  EXPECT_FALSE(fs::exists(folder.native(stale)));
  EXPECT_TRUE(fs::exists(folder.native(fresh)));
  EXPECT_TRUE(fs::exists(folder.native(other)));
}

TEST(WindowsPlatform, ReadFileTellsMissingFromUnreadableAndStopsAtTheBound) {
  Folder folder;
  bool missing = false;
  // A missing file is no error: the result is a success with empty content, and the flag tells it
  // from a file that is really empty.
  auto absent = readFile(folder.path("nothing.json"), &missing);
  ASSERT_TRUE(absent);
  EXPECT_TRUE(missing);
  EXPECT_EQ(*absent, "");

  // A path whose folders are missing counts as a missing file too.
  auto inMissingFolder = readFile(folder.path("no/such/folder.json"), &missing);
  ASSERT_TRUE(inMissingFolder);
  EXPECT_TRUE(missing);

  // An empty name gives the folder itself, which exists but can't be read as a file, so this is an
  // error.
  auto aFolder = readFile(folder.path(""), &missing);
  EXPECT_FALSE(aFolder);

  ASSERT_TRUE(replaceFile(folder.path("big"), std::string(100000, 'x'), 0600, 0700));
  auto big = readFile(folder.path("big"), &missing, 1000);
  ASSERT_FALSE(big);
  EXPECT_TRUE(errorAs<FileTooLarge>(big.error()));
  // The bound is inclusive: 100000 bytes pass with a bound of 100000, while a bound of 1000
  // refused them above.
  EXPECT_EQ(*readFile(folder.path("big"), &missing, 100000), std::string(100000, 'x'));
}

// Sets the values through the wide API and reads them back as UTF-8. The 5000 characters must
// arrive whole, and an unset variable reads as empty.
TEST(WindowsPlatform, EnvironmentValuesArriveAsUtf8) {
  SetEnvironmentVariableW(L"PLOVRIN_TEST_VALUE", L"été 名前");
  SetEnvironmentVariableW(L"PLOVRIN_TEST_LONG", std::wstring(5000, L'x').c_str());
  const auto env = processEnvironment();
  EXPECT_EQ(env("PLOVRIN_TEST_VALUE"), "été 名前");
  EXPECT_EQ(env("PLOVRIN_TEST_LONG"), std::string(5000, 'x'));
  EXPECT_EQ(env("PLOVRIN_TEST_UNSET"), "");
  // A null value removes the variable, so that tests run later in this process don't see it.
  SetEnvironmentVariableW(L"PLOVRIN_TEST_VALUE", nullptr);
  SetEnvironmentVariableW(L"PLOVRIN_TEST_LONG", nullptr);
}

// The lookup is passed in as a function, so the test decides what APPDATA holds without touching
// the real environment.
TEST(WindowsPlatform, TheConfigurationFolderIsRoamingApplicationData) {
  auto given =
      userConfigDir([](std::string_view name) { return name == "APPDATA" ? "C:\\Users\\é\\AppData" : ""; });
  ASSERT_TRUE(given);
  EXPECT_EQ(*given, "C:\\Users\\é\\AppData");
  // Without the variable the system's known folder answers.
  auto known = userConfigDir([](std::string_view) { return std::string(); });
  ASSERT_TRUE(known) << known.error().message();
  EXPECT_FALSE(known->empty());
}

TEST(WindowsPlatform, TheExecutableIsThisProgram) {
  auto path = executablePath();
  ASSERT_TRUE(path) << path.error().message();
  // Tied to the name of the test binary: building it under another name makes this fail.
  EXPECT_TRUE(path->ends_with("windows_tests.exe")) << *path;
  EXPECT_TRUE(fs::exists(fs::path(std::u8string(path->begin(), path->end()))));
}

// The line break would put a second command after the address. The address must be refused with
// this very message.
TEST(WindowsPlatform, ABrowserAddressWithControlCharactersIsRefused) {
  auto got = openBrowser("https://plovrin.app/device\r\ncalc.exe");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the address holds a control character or a space");
}

}  // namespace
}  // namespace plovrin::platform
