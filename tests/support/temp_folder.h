// A folder of its own for one test, made empty under the system's temporary folder and removed
// with everything in it when the test is done. Every test that touches files uses one, so tests
// running at the same time never share a path.
//
//   TempFolder folder;
//   folder.write("config.json", "{}");
//   runPlovrin(args, {.env = {{"PLOVRIN_CONFIG", folder.path("config.json")}}});
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace plovrin {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plovrin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder itself, or a path inside it.
  std::string path() const { return root_.string(); }
  std::string path(const std::string& name) const { return (root_ / name).string(); }

  // Writes a file inside the folder (making the folders on its way) and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    auto file = root_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  // A file's text; empty when it is missing.
  std::string read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_;
};

}  // namespace plovrin
