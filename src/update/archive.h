// Taking the executable out of a release archive, in memory: a ZIP holding "plovrin.exe" or a
// gzip-compressed tar holding "plovrin". Nothing is ever extracted to disk, so an entry's path
// ("/plovrin", "../plovrin") can never choose where a file lands: only an entry named exactly so,
// and only a regular file (a link of that name is refused), is taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin::update {

// Above this an executable is taken for a decompression bomb rather than a program.
inline constexpr std::size_t kMaxExecutableBytes = 256 * 1024 * 1024;

// The executable's bytes. Fails with "open <name>: <reason>" for an archive that cannot be read,
// "<name> holds no plovrin.exe" / "<name> holds no plovrin binary" without the entry, and
// "<name> holds a plovrin that is not a program for this platform" when the entry is empty, too
// large, or not an executable of the archive's platform (PE in a ZIP, ELF in a tar).
Result<std::string> unpack(std::string_view name, std::string_view bytes,
                           std::size_t maxBytes = kMaxExecutableBytes);

}  // namespace plovrin::update
