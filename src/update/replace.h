// Putting a new executable in place of the running one. The new file is written whole and
// flushed beside the old one (".new"), the running one is moved aside (".old", which Windows
// allows for a running program and POSIX does not mind), and the new one takes its name. When that
// last step fails the old one is moved back, so an update never leaves the user without a program.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin::update {

// Replaces the executable at `path` (symbolic links resolved) with `bytes`, keeping its
// permissions. A file system that refuses for lack of permission gives "no permission to replace
// <path>; run the update as the user who installed it".
Status replaceExecutableAt(const std::string& path, std::string_view bytes);

// The same for the running executable ("find the running plovrin: <reason>" when the platform
// cannot say where it is).
Status replaceExecutable(std::string_view bytes);

}  // namespace plovrin::update
