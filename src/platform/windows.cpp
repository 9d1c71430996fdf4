// Windows side of the platform layer; posix.cpp is the other. Console tests by the console mode
// of the standard handles, the browser through rundll32's URL handler, roaming application data
// for the configuration, and replacement by MoveFileEx. The build compiles it for Windows targets
// only.

#define WIN32_LEAN_AND_MEAN
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/platform.h"

namespace plovrin::platform {
namespace {

// Asks for the size first, then converts into a string of exactly that size. The length is passed
// explicitly, so no terminator is counted. Empty text returns early because the API treats a
// length of zero as an error.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// The reverse of wide(), with the same two calls. A null-terminated wide pointer, such as a folder
// path from the shell, converts to the view implicitly.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                      nullptr);
  return result;
}

Error lastError(std::string_view what, const std::string& path) {
  // Read before anything else, since the allocation and formatting below could change the thread's
  // last error.
  const DWORD code = GetLastError();
  std::shared_ptr<const ErrorDetail> detail;
  // Only these two codes carry a PermissionDenied detail, which callers can test for; with other
  // codes the detail stays null.
  if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
    detail = std::make_shared<PermissionDenied>();
  return Error(fmt::format("{} {}: error {}", what, path, code), std::move(detail));
}

bool isConsole(DWORD handleName) {
  HANDLE handle = GetStdHandle(handleName);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  // The call succeeds only for a console handle, so a stream redirected to a file or a pipe gives
  // false.
  return GetConsoleMode(handle, &mode) != 0;
}

// Accepts both separators: "a/b\c.txt" gives "a/b", and a bare "c.txt" gives ".".
std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

Environment processEnvironment() {
  return [](std::string_view name) -> std::string {
    std::wstring key = wide(name);
    // Without a buffer the call returns the size including the terminator, or 0 for an unset
    // variable. The second call returns the length without it, so the resize drops the terminator:
    // for "abc" 4, then 3.
    DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (size == 0) return "";
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(key.c_str(), value.data(), size);
    value.resize(size);
    return narrow(value);
  };
}

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

Status openBrowser(const std::string& address) {
  // The address is one quoted argument of rundll32; quotes inside it are not allowed in URLs.
  if (address.find('"') != std::string::npos) return Error("the address holds a double quote");
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring command = L"rundll32 url.dll,FileProtocolHandler \"" + wide(address) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return lastError("start", "rundll32");
  }
  // Closing the handles doesn't end the process. Nothing waits for it, so ok() means that rundll32
  // started, not that a page opened.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ok();
}

Result<std::string> userConfigDir(const Environment& env) {
  // An empty APPDATA counts as unset and falls through to the shell's answer.
  if (auto appData = env("APPDATA"); !appData.empty()) return appData;
  PWSTR path = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path) != S_OK) {
    // The caller frees the path even when the lookup failed; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return Error("the roaming application data folder is unknown");
  }
  std::string result = narrow(path);
  CoTaskMemFree(path);
  return result;
}

Result<std::string> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return lastError("locate", "the executable");
    // A truncated path returns the full buffer size, so only a smaller length is complete.
    // Otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Writes the bytes to a temporary file beside the target and then renames it over the target, so a
// failed write leaves the old content in place. Being in the same folder keeps the rename on one
// volume, which MoveFileExW needs here.
Status replaceFile(const std::string& path, std::string_view bytes, unsigned, unsigned folderMode) {
  // Windows has no owner-only modes to set here; a file in the user's profile is the user's.
  auto folder = parentOf(path);
  if (folderMode != 0 && SHCreateDirectoryExW(nullptr, wide(folder).c_str(), nullptr) != ERROR_SUCCESS &&
      GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
    return lastError("create", folder);
  }
  std::random_device random;
  std::string temporary = fmt::format("{}.tmp-{:08x}", path, random());
  // CREATE_NEW fails if the random name is already taken instead of overwriting that file. The
  // share mode of 0 keeps others from opening it while it is being written.
  HANDLE file = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError("open", temporary);
  size_t written = 0;
  while (written < bytes.size()) {
    DWORD chunk = 0;
    // At most 1 MiB per call, so the size always fits a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
    // Empty input skips the loop and leaves an empty file.
    DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
    if (!WriteFile(file, bytes.data() + written, size, &chunk, nullptr)) {
      CloseHandle(file);
      DeleteFileW(wide(temporary).c_str());
      return lastError("write", path);
    }
    written += chunk;
  }
  FlushFileBuffers(file);
  // Must come before the rename: the handle shares nothing, not even deletion, so the file can't
  // be moved while it is open.
  CloseHandle(file);
  if (!MoveFileExW(wide(temporary).c_str(), wide(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Built before the temporary file is deleted, as DeleteFileW could replace the error code of
    // the rename.
    auto err = lastError("rename", path);
    DeleteFileW(wide(temporary).c_str());
    return err;
  }
  return ok();
}

Result<std::string> readFile(const std::string& path, bool* missing, std::size_t maxBytes) {
  if (missing) *missing = false;
  std::ifstream in(wide(path), std::ios::binary);
  if (!in) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // Only a caller that passes `missing` gets an empty string as success here; with null the same
    // path ends in the error below.
    if (attributes == INVALID_FILE_ATTRIBUTES && missing) {
      *missing = true;
      return std::string();
    }
    return errorf("open {}: cannot read", path);
  }
  std::string content;
  char buffer[65536];
  // The last, short read fails the stream but still delivers bytes, which gcount() catches: 70000
  // bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each block, so the content overshoots the limit by at most one buffer. A file
    // of exactly maxBytes passes.
    if (content.size() > maxBytes) {
      return Error(fmt::format("{} is larger than {} bytes", path, maxBytes),
                   std::make_shared<FileTooLarge>());
    }
  }
  return content;
}

namespace {

// The console control handler has no parameter of ours: the context it cancels lives here.
std::mutex interruptMutex;
// Null until cancelOnInterrupt runs; guarded by interruptMutex, like the flag below.
std::unique_ptr<Context> interrupted;
bool interruptedOnce = false;

// The system calls this on a separate thread, hence the lock. The first Ctrl+C or Ctrl+Break
// cancels the context and lets the program wind down; the second ends the process at once. FALSE
// passes the event on to the next handler, by default the one that ends the process.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard lock(interruptMutex);
  if (!interrupted) return FALSE;
  // _Exit runs no destructors or atexit handlers, so a stuck cleanup can't hold up the exit.
  if (interruptedOnce) std::_Exit(130);
  interruptedOnce = true;
  interrupted->cancel();
  return TRUE;
}

}  // namespace

void cancelOnInterrupt(const Context& ctx) {
  {
    std::lock_guard lock(interruptMutex);
    // A copy shares its state with ctx, so cancelling it reaches the caller's context, and it
    // stays valid after ctx is gone.
    interrupted = std::make_unique<Context>(ctx);
  }
  // Registered after the context is stored, so the handler finds it from the first event on.
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace plovrin::platform
