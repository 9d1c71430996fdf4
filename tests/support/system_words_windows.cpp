#include <windows.h>

#include "platform/win32.h"
#include "support/system_words.h"

namespace plovrin {

// In the system's language, in UTF-8, without the closing full stop and line break, as the
// program words it.
std::string noSuchFileWords() { return platform::describe(ERROR_FILE_NOT_FOUND); }

}  // namespace plovrin
