// The names of release files: plovrin-<major>.<minor>.<patch>-<os>-<arch>.zip or .tar.gz, where
// the version is three whole numbers and the platform two words of lower-case letters and digits.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plovrin::sandbox {

struct ReleaseName {
  std::array<int, 3> version;  // compares the way versions do
  std::string versionText;     // "0.10.0" as written in the name
  std::string platform;        // "linux-amd64"
};

// The parts of a release file's name; nothing for any other name, or a version part too
// large to read.
std::optional<ReleaseName> parseReleaseName(std::string_view name);

}  // namespace plovrin::sandbox
