/*
 * Checks how the configuration is found, read and written, with an environment made from a map
 * instead of the real one. The fixture points PLOVRIN_CONFIG into a temporary folder, so Load and
 * Save work on a file of the test's own. Tests either write raw text and load it, or save a Config
 * and compare the file's exact text.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "build_info.h"
#include "support/temp_folder.h"

namespace plovrin {
namespace {

namespace fs = std::filesystem;

class ConfigFile : public ::testing::Test {
 protected:
  // The folders sub and dir do not exist yet, so a first Save has to make them.
  void SetUp() override { vars_["PLOVRIN_CONFIG"] = (folder_ / "sub" / "dir" / "config.json").string(); }

  // Looks into vars_ at each call and gives an empty text for an unknown name, which Path takes as
  // not set.
  platform::Environment env() {
    return [this](std::string_view name) {
      auto found = vars_.find(std::string(name));
      return found == vars_.end() ? std::string() : found->second;
    };
  }
  std::string path() { return vars_["PLOVRIN_CONFIG"]; }
  void write(const std::string& text) {
    fs::create_directories(fs::path(path()).parent_path());
    std::ofstream(path()) << text;
  }
  std::string read() {
    std::ifstream in(path());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Has to stay declared before folder_, which is initialised from its path.
  TempFolder scratch_;
  fs::path folder_ = scratch_.path();
  std::map<std::string, std::string> vars_;
};

TEST_F(ConfigFile, LoadFillsTheDefaultHostWhenMissingOrEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
  };
  for (const auto& c : {Case{"no file", std::nullopt}, Case{"empty object", "{}"},
                        Case{"empty host", R"({"host": "", "token": "t"})"}}) {
    SCOPED_TRACE(c.name);
    // Clears away the file of the case before, so that each case starts with nothing there.
    fs::remove_all(fs::path(path()).parent_path());
    if (c.file) write(*c.file);
    auto config = Load(env());
    ASSERT_TRUE(config) << config.error().message();
    EXPECT_EQ(config->Host, build::kDefaultEndpoint);
    EXPECT_EQ(config->RefreshToken, "");
    EXPECT_EQ(fs::exists(path()), c.file.has_value()) << "loading never creates the file";
  }
}

TEST_F(ConfigFile, LoadReadsKnownMembersAndIgnoresOthers) {
  write(R"({"host": "https://h", "token": "a", "refreshToken": "r", "username": "mia", "theme": "dark"})");
  auto config = Load(env());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Host, "https://h");
  EXPECT_EQ(config->Token, "a");
  EXPECT_EQ(config->RefreshToken, "r");
  EXPECT_EQ(config->Username, "mia");
}

TEST_F(ConfigFile, MalformedFilesFailToLoad) {
  // The second is valid JSON but no object, and the third is an object whose host has the wrong
  // type; the other two are not JSON at all.
  for (const char* text : {"{", "[1]", R"({"host": 5})", "not json"}) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_FALSE(Load(env()));
  }
}

TEST_F(ConfigFile, SaveWritesMembersInOrderAndCreatesFolders) {
  Config config{"https://h", "a", "r", "mia"};
  ASSERT_TRUE(config.Save(env()));
  EXPECT_EQ(read(),
            "{\n  \"host\": \"https://h\",\n  \"token\": \"a\",\n  \"refreshToken\": \"r\",\n"
            "  \"username\": \"mia\"\n}\n");

  Config signedOut{"https://h", "", "", ""};
  ASSERT_TRUE(signedOut.Save(env()));
  EXPECT_EQ(read(), "{\n  \"host\": \"https://h\"\n}\n");
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path()).parent_path()), {}), 1);
}

TEST_F(ConfigFile, TokensKeptInTheCredentialStoreAreNeverWrittenToTheFile) {
  // The Config holds the tokens read from the store; the file says only where they are.
  Config config{"https://h", "a-secret", "r-secret", "mia", kSystemTokenStorage};
  ASSERT_TRUE(config.Save(env()));
  EXPECT_EQ(read(),
            "{\n  \"host\": \"https://h\",\n  \"username\": \"mia\",\n  \"tokenStorage\": \"system\"\n}\n");
  auto loaded = Load(env());
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->TokenStorage, "system");
  EXPECT_EQ(loaded->Username, "mia");
  // Load reads the file alone and does not ask the store, so the token stays empty here.
  EXPECT_EQ(loaded->Token, "");
}

TEST_F(ConfigFile, AnUnknownTokenStorageFailsToLoad) {
  // A place this plovrin cannot read the tokens from must not read as signed out.
  write(R"({"host": "https://h", "tokenStorage": "vault"})");
  auto loaded = Load(env());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message(), R"("tokenStorage" is "vault", where this plovrin knows only "system")");
  // A null counts as absent, so the token is taken to be in the file.
  write(R"({"host": "https://h", "tokenStorage": null, "token": "a"})");
  EXPECT_TRUE(Load(env()));
}

TEST_F(ConfigFile, ConcurrentSavesNeverLeaveAFileThatFailsToLoad) {
  std::atomic<bool> stop = false;
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 200; ++i) {
        // The two writers use different letters and lengths: the first writes tokens of 100 to 299
        // characters, the second of 150 to 349. If saves wrote over the file in place, a shorter
        // text could leave the tail of a longer one behind, and the reader would meet broken JSON.
        Config config{"https://h", std::string(100 + 50 * w + i, 'a' + w), "r", "mia"};
        EXPECT_TRUE(config.Save(env()));
      }
    });
  }
  std::thread reader([&] {
    while (!stop) {
      if (!fs::exists(path())) continue;
      auto config = Load(env());
      EXPECT_TRUE(config) << config.error().message();
    }
  });
  for (auto& w : writers) w.join();
  // Set only after the writers are done, so the reader runs beside them throughout; without it the
  // reader's loop would not end and join would hang.
  stop = true;
  reader.join();
  EXPECT_TRUE(Load(env()));
}

TEST(ConfigPath, AGivenFileComesFirstAsWritten) {
  // The variables of both kinds of system are set, so the given path is shown to win over each.
  // Its ~ and its space come back unchanged.
  std::map<std::string, std::string> vars{{"HOME", "/home/mia"},
                                          {"XDG_CONFIG_HOME", "/x"},
                                          {"APPDATA", "C:\\Users\\mia\\AppData\\Roaming"},
                                          {"PLOVRIN_CONFIG", "~/odd path.json"}};
  auto env = [&](std::string_view name) {
    auto found = vars.find(std::string(name));
    return found == vars.end() ? std::string() : found->second;
  };
  EXPECT_EQ(*Path(env), "~/odd path.json");
}

}  // namespace
}  // namespace plovrin
