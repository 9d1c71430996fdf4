// Windows side of api/shared_library.h. Libraries are looked for in the system folder only: a
// program is often started from a downloads folder, where a planted "winhttp.dll" would otherwise be
// found first.

#include <windows.h>

#include "api/shared_library.h"

namespace plovrin::api {

namespace {

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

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

}  // namespace plovrin::api
