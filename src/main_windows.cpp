// plovrin.exe's entry point. Windows hands the arguments over in UTF-16 and the console speaks the
// ANSI code page by default; the program reads and writes UTF-8 everywhere, so the arguments are
// converted and the console is switched to UTF-8, with virtual-terminal sequences on, for the run.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// tlhelp32.h needs the types of windows.h.
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cmd/commands.h"
#include "frame/app.h"
#include "platform/win32.h"

namespace {

// The console's settings as the program found them, given back when it ends: the console belongs
// to whoever started the program.
class ConsoleForTheRun {
 public:
  ConsoleForTheRun() : inputCodePage_(GetConsoleCP()), outputCodePage_(GetConsoleOutputCP()) {
    if (outputCodePage_ != 0) SetConsoleOutputCP(CP_UTF8);
    if (inputCodePage_ != 0) SetConsoleCP(CP_UTF8);
    for (const DWORD name : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE handle = GetStdHandle(name);
      DWORD mode = 0;
      if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) continue;
      modes_.emplace_back(handle, mode);
      SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
  ~ConsoleForTheRun() {
    for (const auto& [handle, mode] : modes_) SetConsoleMode(handle, mode);
    if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
    if (inputCodePage_ != 0) SetConsoleCP(inputCodePage_);
  }
  ConsoleForTheRun(const ConsoleForTheRun&) = delete;
  ConsoleForTheRun& operator=(const ConsoleForTheRun&) = delete;

 private:
  UINT inputCodePage_;
  UINT outputCodePage_;
  std::vector<std::pair<HANDLE, DWORD>> modes_;
};

// A double click in the file manager opens a console that closes as soon as the program ends, before
// anyone could read a word of it.
bool startedFromTheFileManager() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  bool explorer = false;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent != 0;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) explorer = _wcsicmp(entry.szExeFile, L"explorer.exe") == 0;
  }
  CloseHandle(snapshot);
  return explorer;
}

}  // namespace

int wmain(int argc, wchar_t** wideArgv) {
  if (startedFromTheFileManager()) {
    std::fputs("This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n", stderr);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return 1;
  }
  // The bytes the program writes are the bytes that arrive: no "\r" is put before each "\n" of
  // JSON, and no byte of a download piped through is changed.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const ConsoleForTheRun console;

  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(plovrin::platform::narrow(wideArgv[i]));
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return plovrin::Execute(argc, argv.data());
}
