// Putting a new executable in place of the running one. The new file is written whole and
// flushed beside the old one (".new"), the running one is moved aside (".old", which Windows
// allows for a running program and POSIX does not mind), and the new one takes its name. When that
// last step fails the old one is moved back, so an update never leaves the user without a program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace plovrin::update {

// Looks at the new file, written whole beside the old one, before it takes the old one's name; a
// failure leaves everything as it was.
using CheckBeforeSwap = std::function<Status(const std::string& newPath)>;

// Replaces the executable at `path` (symbolic links resolved) with `bytes`, keeping its
// permissions. A file system that refuses for lack of permission gives "no permission to replace
// <path>; run the update as the user who installed it". `check`, when given, runs between the
// writing of the new file and the swap, and its failure is returned with nothing changed.
Status replaceExecutableAt(const std::string& path, std::string_view bytes,
                           const CheckBeforeSwap& check = {});

}  // namespace plovrin::update
