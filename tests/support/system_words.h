// The system's own words for an error, as the program quotes them after a path ("open <path>: No
// such file or directory" on Linux, "...: The system cannot find the file specified" on Windows),
// for tests that expect a whole message.
#pragma once

#include <string>

namespace plovrin {

// What the system says of a file that does not exist.
std::string noSuchFileWords();

}  // namespace plovrin
