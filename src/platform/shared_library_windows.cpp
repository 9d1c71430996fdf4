// Windows side of platform/shared_library.h. Libraries are looked for in the system folder only: a
// program is often started from a downloads folder, where a planted "winhttp.dll" would otherwise be
// found first.

#include <windows.h>

#include "platform/shared_library.h"
#include "platform/win32.h"

namespace plovrin::platform {

Result<SharedLibrary> SharedLibrary::open(std::string name, const std::vector<std::string>& files) {
  if (files.empty()) return errorf("load {}: no file to load it from", name);
  DWORD firstError = 0;
  for (const std::string& file : files) {
    if (HMODULE handle = LoadLibraryExW(wide(file).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      return SharedLibrary(std::move(name), file, reinterpret_cast<void*>(handle));
    }
    if (firstError == 0) firstError = GetLastError();
  }
  return errorf("load {}: {} could not be loaded (Windows error {})", name, files.front(), firstError);
}

Result<void*> SharedLibrary::find(const char* symbol) const {
  const FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(handle_), symbol);
  if (address == nullptr) {
    return errorf("load {}: {} has no function {} (a newer version of {} is needed)", name_, file_, symbol,
                  name_);
  }
  return reinterpret_cast<void*>(address);
}

}  // namespace plovrin::platform
