// Helpers of the Windows side of the platform layer (only *_windows.cpp files include this): every
// text crosses the Windows API as UTF-16 and is UTF-8 on the program's side.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace plovrin::platform {

// UTF-8 to UTF-16 and back.
std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's words for an error code, without the line break it ends them with.
std::string describe(DWORD code);

// One argument of a command line as CommandLineToArgvW reads it back.
std::wstring quoteArgument(const std::wstring& argument);

}  // namespace plovrin::platform
