// Windows side of the platform layer; system_posix.cpp is the other (the build picks one by its target).
// Every text crosses the Windows API as UTF-16 and is UTF-8 on the program's side. Console tests by
// the console mode of the standard handles, the browser through rundll32's URL handler, roaming
// application data for the configuration, and replacement by MoveFileEx. The shell's libraries are
// opened only when the browser or the known folder is asked for: they are large, and most runs
// need neither.

#include <windows.h>
// The shell's headers need the types of windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/platform.h"
#include "platform/win32.h"

namespace plovrin::platform {
namespace {

Error systemError(std::string_view what, const std::string& path, DWORD code) {
  std::shared_ptr<const ErrorDetail> detail;
  if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT || code == ERROR_PRIVILEGE_NOT_HELD)
    detail = std::make_shared<PermissionDenied>();
  return Error(fmt::format("{} {}: {}", what, path, describe(code)), std::move(detail));
}

Error lastError(std::string_view what, const std::string& path) {
  return systemError(what, path, GetLastError());
}

bool isConsole(DWORD handleName) {
  HANDLE handle = GetStdHandle(handleName);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // "C:\" and "\" keep their separator: they are roots, not names.
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p. Windows gives a folder in the user's profile its owner's access; there is no mode to set.
Status makeFolders(const std::string& folder) {
  if (folder.empty() || folder == "." || isSeparator(folder.back())) return ok();
  const DWORD attributes = GetFileAttributesW(wide(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ok();
    return errorf("mkdir {}: not a directory", folder);
  }
  PLOVRIN_CHECK(makeFolders(parentOf(folder)));
  if (!CreateDirectoryW(wide(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return lastError("mkdir", folder);
  return ok();
}

// Temporary files of replaceFile that a killed run left behind: "<name>.tmp-" and eight hex digits,
// untouched for a minute (a live writer holds its own for milliseconds). Those of the configuration
// file hold tokens, so they must not outlive the run that made them.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  const std::string prefix = name + ".tmp-";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(wide(folder + "\\" + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr unsigned long long minute = 60ull * 10'000'000;  // in 100 ns ticks
  do {
    const std::string candidate = narrow(found.cFileName);
    if (candidate.size() != prefix.size() + 8 || !candidate.starts_with(prefix)) continue;
    if (candidate.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (ticks(now) - ticks(found.ftLastWriteTime) >= minute)
      DeleteFileW(wide(folder + "\\" + candidate).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A function of a library of the system folder, or nullptr.
template <class Function>
Function* systemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

Environment processEnvironment() {
  return [](std::string_view name) -> std::string {
    const std::wstring key = wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD size = GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (size == 0) return "";
      if (size < value.size()) {
        value.resize(size);
        return narrow(value);
      }
      value.resize(size);
    }
  };
}

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

Status openBrowser(const std::string& address) {
  // The address is one argument of rundll32's URL handler, never read by a shell; a control
  // character could end its command line early, and a file or program name would be run.
  PLOVRIN_CHECK(checkBrowserAddress(address));
  const std::wstring parameters = L"url.dll,FileProtocolHandler " + quoteArgument(wide(address));
  auto* shellExecute = systemFunction<decltype(ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  if (!shellExecute) return lastError("start", "rundll32");
  const auto started = reinterpret_cast<INT_PTR>(
      shellExecute(nullptr, L"open", L"rundll32", parameters.c_str(), nullptr, SW_SHOWNORMAL));
  if (started <= 32) return systemError("start", "rundll32", static_cast<DWORD>(started));
  return ok();
}

namespace {

// A folder of the user's that Windows knows by its id; the environment variable that names it comes
// first, as it does for every Windows program.
Result<std::string> knownFolder(const Environment& env, const char* variable, const KNOWNFOLDERID& id,
                                std::string_view description) {
  if (auto named = env(variable); !named.empty()) return named;
  auto* find = systemFunction<decltype(SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
  auto* freeMemory = systemFunction<decltype(CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
  PWSTR path = nullptr;
  if (!find || !freeMemory || find(id, 0, nullptr, &path) != S_OK) {
    if (freeMemory) freeMemory(path);
    return Error(fmt::format("the {} folder is unknown", description));
  }
  std::string result = narrow(path);
  freeMemory(path);
  return result;
}

}  // namespace

Result<std::string> userConfigDir(const Environment& env) {
  return knownFolder(env, "APPDATA", FOLDERID_RoamingAppData, "roaming application data");
}

Result<std::string> userCacheDir(const Environment& env) {
  return knownFolder(env, "LOCALAPPDATA", FOLDERID_LocalAppData, "local application data");
}

Result<std::string> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return lastError("locate", "the executable");
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

Status replaceFile(const std::string& path, std::string_view bytes, unsigned fileMode, unsigned folderMode) {
  return replaceFileWith(path, fileMode, folderMode,
                         [bytes](const ByteWriter& write) { return write(bytes); });
}

Status replaceFileWith(const std::string& path, unsigned, unsigned folderMode, const ByteProducer& produce) {
  // The modes have no Windows counterpart: a file in the user's profile is the user's alone.
  const std::string folder = parentOf(path);
  if (folderMode != 0) PLOVRIN_CHECK(makeFolders(folder));

  std::random_device random;
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = fmt::format("{}.tmp-{:08x}", path, random());
    file = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return lastError("open", temporary);
  }
  if (file == INVALID_HANDLE_VALUE) return systemError("open", temporary, ERROR_FILE_EXISTS);

  const auto discard = [&] {
    CloseHandle(file);
    DeleteFileW(wide(temporary).c_str());
  };
  const auto fail = [&](std::string_view what) {
    const DWORD code = GetLastError();
    discard();
    return systemError(what, path, code);
  };
  Status produced = produce([&](std::string_view bytes) -> Status {
    for (std::size_t written = 0; written < bytes.size();) {
      DWORD chunk = 0;
      const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
      if (!WriteFile(file, bytes.data() + written, size, &chunk, nullptr)) return lastError("write", path);
      written += chunk;
    }
    return ok();
  });
  if (!produced) {
    discard();
    return produced;
  }
  if (!FlushFileBuffers(file)) return fail("sync");
  CloseHandle(file);

  // A file that anyone holds open cannot be replaced, whatever it was shared for: a reader (another
  // plovrin loading its sign-in, an editor, a virus scanner) makes the rename fail while it reads.
  // Readers hold it for moments, so the rename is tried again every millisecond for up to a second:
  // tries far apart can keep meeting a reader that reads often, and fail although the file was free
  // most of the time.
  const std::wstring from = wide(temporary), to = wide(path);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD code = GetLastError();
    if ((code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION) &&
        std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    DeleteFileW(from.c_str());
    return systemError("rename", path, code);
  }
  removeStaleTemporaries(folder, nameOf(path));
  return ok();
}

Result<std::string> readFile(const std::string& path, bool* missing, std::size_t maxBytes) {
  if (missing) *missing = false;
  HANDLE file =
      CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && missing) {
      *missing = true;
      return std::string();
    }
    return systemError("open", path, code);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      // The writing end of a pipe was closed: that is its end, not a failure.
      if (code == ERROR_BROKEN_PIPE) return content;
      return systemError("read", path, code);
    }
    if (count == 0) break;
    content.append(buffer, count);
    if (content.size() > maxBytes) {
      CloseHandle(file);
      return Error(fmt::format("{} is larger than {} bytes", path, maxBytes),
                   std::make_shared<FileTooLarge>());
    }
  }
  CloseHandle(file);
  return content;
}

PathKind pathKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PathKind::missing : PathKind::other;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::other;
  return PathKind::regular;
}

// pathKind names nothing a stream on Windows.
Status writeIntoStream(const std::string& path, std::string_view) {
  return Error(fmt::format("{} is not a file", path));
}
Status writeIntoStreamWith(const std::string& path, const ByteProducer&) {
  return Error(fmt::format("{} is not a file", path));
}

// Windows has no FIFO or device that a file name in the user's own folders could stand for.
Result<std::string> readOwnFile(const std::string& path, bool* missing, std::size_t maxBytes) {
  return readFile(path, missing, maxBytes);
}

namespace {

// The console control handler has no parameter of ours: the context it cancels lives here.
std::mutex interruptMutex;
std::unique_ptr<Context> interrupted;
bool interruptedOnce = false;

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard lock(interruptMutex);
  if (!interrupted) return FALSE;
  if (interruptedOnce) std::_Exit(130);
  interruptedOnce = true;
  interrupted->cancel();
  return TRUE;
}

}  // namespace

void cancelOnInterrupt(const Context& ctx) {
  {
    std::lock_guard lock(interruptMutex);
    interrupted = std::make_unique<Context>(ctx);
    interruptedOnce = false;
  }
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace plovrin::platform
