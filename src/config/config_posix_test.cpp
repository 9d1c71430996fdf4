// Where the configuration lives on POSIX systems, and that only its owner may read it: mode bits
// that Windows has not (there, the folder under the user's roaming application data is private to
// the user by its access list).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "config/config.h"
#include "support/temp_folder.h"

namespace plovrin {
namespace config_posix_test {

TEST(ConfigFileModes, TheFileAndTheFoldersMadeForItAreTheOwnersOnly) {
  TempFolder folder;
  const std::string path = folder.path("sub/dir/config.json");
  auto env = [&](std::string_view name) { return name == "PLOVRIN_CONFIG" ? path : std::string(); };
  ASSERT_TRUE((Config{"https://h", "a", "r", "mia"}.Save(env)));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ConfigPath, FollowsTheXdgEnvironment) {
  std::map<std::string, std::string> vars{{"HOME", "/home/mia"}};
  auto env = [&](std::string_view name) {
    auto found = vars.find(std::string(name));
    return found == vars.end() ? std::string() : found->second;
  };
  EXPECT_EQ(*Path(env), "/home/mia/.config/plovrin/config.json");
  vars["XDG_CONFIG_HOME"] = "/x";
  EXPECT_EQ(*Path(env), "/x/plovrin/config.json");
  vars.clear();
  EXPECT_FALSE(Path(env));
}

}  // namespace config_posix_test
}  // namespace plovrin
