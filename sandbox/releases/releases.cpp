// The release list "downloads/cli" and its files, served from the folder given by --releases.
// Files named plovrin-<version>-<os>-<arch>.zip or .tar.gz are releases; the highest version
// present is the latest, and plovrin-<version>.md, when present, holds its notes.
#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox/releases/release_name.h"
#include "sandbox/routes.h"
#include "sandbox/server/clock.h"

namespace plovrin::sandbox {

namespace {

namespace fs = std::filesystem;

// One archive of the folder with the parts of its name, parsed once. version is for comparing;
// versionText is what callers see and what names the notes file.
struct ReleaseFile {
  std::string name;
  std::string platform;
  std::array<int, 3> version;
  std::string versionText;
  fs::path path;
};

// Reads the folder anew on every call, so an archive added or removed shows at the next request. A
// folder that cannot be opened gives an empty list, because the iterator made with an error_code
// is then the end iterator. The order is whatever the file system yields.
std::vector<ReleaseFile> releaseFiles(const std::string& dir) {
  std::vector<ReleaseFile> files;
  if (dir.empty()) return files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    auto release = parseReleaseName(name);
    if (!release) continue;
    files.push_back(
        ReleaseFile{name, release->platform, release->version, release->versionText, entry.path()});
  }
  return files;
}

// Gives nothing only when the file cannot be opened, which is how missing notes are told from
// empty ones. An empty file sets the failbit of bytes, but str() still returns the empty string.
std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  // Two digits per byte keep leading zeros: 7 becomes "07", so the 32 bytes of SHA-256 always give
  // 64 characters.
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

int64_t modifiedAt(const fs::path& path) {
  std::error_code ec;
  auto time = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The file clock's epoch is up to the implementation, so the time is moved to the system clock
  // before seconds are counted.
  auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

Result<Reply> releaseList(Call& call) {
  auto files = releaseFiles(call.settings.releasesDir);
  if (files.empty()) return notFound("No release has been published yet.");
  // Arrays compare number by number, so {0, 10, 0} beats {0, 6, 9}, where the texts would compare
  // the other way. auto copies the version out, so it stays valid while erase_if moves the
  // elements.
  auto latest = std::max_element(files.begin(), files.end(), [](const ReleaseFile& a, const ReleaseFile& b) {
                  return a.version < b.version;
                })->version;
  std::erase_if(files, [&](const ReleaseFile& f) { return f.version != latest; });
  // Directory order is unspecified; sorting by name keeps the answer the same from one request to
  // the next.
  std::sort(files.begin(), files.end(),
            [](const ReleaseFile& a, const ReleaseFile& b) { return a.name < b.name; });
  JSON list = JSON::array();
  int64_t published = 0;
  for (const auto& file : files) {
    auto bytes = readWhole(file.path);
    if (!bytes) return errorf("cannot read {}", file.path.string());
    // The release counts as published when its newest file was modified. A file whose time cannot
    // be read counts as 0 and so never wins over a real date.
    published = std::max(published, modifiedAt(file.path));
    list.push_back(JSON{{"platform", file.platform},
                        {"name", file.name},
                        {"size", bytes->size()},
                        {"sha256", sha256Hex(*bytes)},
                        {"url", call.baseURL + "/downloads/cli/files/" + file.name}});
  }
  // front() exists: the list was not empty, and the file that supplied latest survives the erase.
  std::string version = files.front().versionText;
  auto notes = readWhole(fs::path(call.settings.releasesDir) / fmt::format("plovrin-{}.md", version));
  return jsonReply(JSON{{"version", version},
                        {"publishedAt", isoTime(published)},
                        {"notes", notes ? JSON(*notes) : JSON(nullptr)},
                        {"files", std::move(list)}});
}

// Only names that the release list offers are served, so no other file of the folder or
// the machine can be reached through this route.
Result<Reply> releaseFile(Call& call) {
  for (const auto& file : releaseFiles(call.settings.releasesDir)) {
    // The parameter is only compared; the path opened comes from the folder scan. The scan is not
    // narrowed to the latest version here, so an older archive can still be fetched by name.
    if (file.name != call.param("name")) continue;
    auto bytes = readWhole(file.path);
    if (!bytes) return errorf("cannot read {}", file.path.string());
    Reply reply;
    reply.raw = std::move(*bytes);
    reply.contentType = file.name.ends_with(".zip") ? "application/zip" : "application/gzip";
    return reply;
  }
  return notFound("There is no such release file.");
}

}  // namespace

void addReleaseRoutes(Router& router) {
  router.add("GET", "/v1/downloads/cli", Access::anyone, releaseList);
  // This path has to match the url that releaseList writes for each file.
  router.add("GET", "/downloads/cli/files/{name}", Access::anyone, releaseFile);
}

}  // namespace plovrin::sandbox
