// A folder of its own for one test, made empty under the system's temporary folder and removed
// with everything in it when the test is done. Every test that touches files uses one, so tests
// running at the same time never share a path.
//
//   TempFolder folder;
//   folder.write("config.json", "{}");
//   runPlovrin(args, {.env = {{"PLOVRIN_CONFIG", folder.path("config.json")}}});
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace plovrin {

class TempFolder {
 public:
  // Making a folder fails when the name is taken, so a name that another test or process chose at
  // the same moment is never shared: the next random one is tried instead.
  TempFolder() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto candidate = base / ("plovrin-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        root_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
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
