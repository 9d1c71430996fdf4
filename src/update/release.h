// The latest published release as the service's release list describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "support/context.h"
#include "support/record.h"
#include "support/result.h"

namespace plovrin::update {

// One archive of a release, for one platform.
struct releaseFile {
  std::string Platform;   // "platform", such as "linux-amd64"
  std::string Name;       // "name": the archive's file name
  std::int64_t Size = 0;  // "size"
  std::string SHA256;     // "sha256": lower-case hexadecimal
  std::string URL;        // "url": where to download it
};
PLOVRIN_DECLARE_RECORD(releaseFile);

struct cliRelease {
  std::string Version;                     // "version": "0.7.1"
  std::optional<std::string> PublishedAt;  // "publishedAt"
  std::optional<std::string> Notes;        // "notes"
  std::vector<releaseFile> Files;          // "files"
};
PLOVRIN_DECLARE_RECORD(cliRelease);

// GET downloads/cli. A 404 is "no plovrin release has been published yet"; any other failure
// "look up the latest release: <reason>" (a 401 keeps its exit code through the chain).
Result<cliRelease> latestRelease(api::Client& client, const Context& ctx);

}  // namespace plovrin::update
