/*
 * Runs a program with stdout and stderr on one pipe and polls it: each turn takes what the pipe
 * holds, waits up to 50 ms for the process to end, then checks cancellation and the deadline.
 * Reading only what is already there keeps a silent child from holding up those checks. A last
 * drain after the exit picks up what was written since the previous one.
 */
#include <windows.h>

#include <algorithm>

#include "platform/child_process.h"
#include "platform/win32.h"

namespace plovrin::platform {
namespace {

// Closes a handle once, whichever way the run ends.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  HANDLE get() const { return handle_; }
  // For calls that fill in a handle; one already held would be overwritten without being closed.
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Reads the thread's last error, so it must come straight after the call that failed.
Error runError(const std::string& path) {
  return Error(fmt::format("run {}: {}", path, describe(GetLastError())));
}

// Takes what the pipe holds now, without waiting for more.
bool drain(HANDLE pipe, std::string& output, std::size_t maxOutput) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;  // closed
    if (available == 0) return true;
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) return false;
    // Once the bound is met, room is 0: bytes are still read, so the child does not block on a
    // full pipe, but none are kept.
    std::size_t room = maxOutput - std::min(maxOutput, output.size());
    output.append(buffer, std::min<std::size_t>(room, got));
  }
}

}  // namespace

Result<ProgramRun> runProgram(const Context& ctx, const std::string& path,
                              const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                              std::size_t maxOutput) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle reading, writing;
  if (!CreatePipe(reading.out(), writing.out(), &inheritable, 0)) return runError(path);
  // Only the child's end is inherited.
  SetHandleInformation(reading.get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                OPEN_EXISTING, 0, nullptr));

  // Windows passes the arguments as one string that the child splits again, so each part is
  // quoted; the path comes first, as argv[0].
  std::wstring commandLine = quoteArgument(wide(path));
  for (const auto& argument : arguments) commandLine += L" " + quoteArgument(wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = writing.get();
  startup.hStdError = writing.get();
  PROCESS_INFORMATION process{};
  // The path is also given on its own, so it is not worked out from the command line;
  // CreateProcessW may write into that buffer, hence data().
  if (!CreateProcessW(wide(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return runError(path);
  }
  OwnedHandle child(process.hProcess), thread(process.hThread);
  writing.reset();
  input.reset();

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    drain(reading.get(), run.output, maxOutput);
    // Short waits, so that Ctrl+C is seen within a moment.
    if (WaitForSingleObject(child.get(), 50) == WAIT_OBJECT_0) break;
    if (ctx.cancelled() || std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(child.get(), 1);
      // TerminateProcess does not wait for the end; this does, so the process is gone before the
      // run returns.
      WaitForSingleObject(child.get(), INFINITE);
      if (ctx.cancelled()) return cancelledError();
      return errorf("{} did not finish within {:g} s", path, static_cast<double>(limit.count()) / 1000);
    }
  }
  drain(reading.get(), run.output, maxOutput);
  DWORD code = 0;
  GetExitCodeProcess(child.get(), &code);
  run.exitCode = static_cast<int>(code);
  return run;
}

}  // namespace plovrin::platform
