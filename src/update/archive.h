// Taking the executable out of a release archive, in memory: for Windows a ZIP holding
// "plovrin.exe", for every other platform a gzip-compressed tar holding "plovrin" (the platform, not
// the file's name, says which). Nothing is ever extracted to disk, so an entry's path ("/plovrin",
// "../plovrin") can never choose where a file lands: only an entry named exactly so, and only a
// regular file (a link of that name is refused), is taken, and an archive with two of them is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "support/context.h"
#include "support/result.h"

namespace plovrin::update {

// Above this an executable is taken for a decompression bomb rather than a program.
inline constexpr std::size_t kMaxExecutableBytes = 256 * 1024 * 1024;

// Whether the platform's releases are ZIP archives, and the program's name in them.
inline bool usesZip(std::string_view platform) { return platform.starts_with("windows-"); }
inline std::string programName(std::string_view platform) {
  return usesZip(platform) ? "plovrin.exe" : "plovrin";
}

// The executable's bytes. Fails with "open <name>: <reason>" for an archive that cannot be read,
// "<name> holds no plovrin.exe" / "<name> holds no plovrin binary" without the entry, "<name> holds
// more than one ..." with two, "<name> unpacks to more than ..." past twice maxBytes in all, and
// "<name> holds a plovrin that is not a program for this platform" when the entry is empty, larger
// than maxBytes, or not an executable the platform runs (update/program_format.h). A cancelled
// context ends the unpacking between two reads. `progress`, when given, is told the bytes unpacked so
// far after each read.
using UnpackProgress = std::function<void(std::size_t unpacked)>;
Result<std::string> unpack(std::string_view name, std::string_view bytes, std::string_view platform,
                           const Context& ctx, std::size_t maxBytes = kMaxExecutableBytes,
                           const UnpackProgress& progress = {});

}  // namespace plovrin::update
