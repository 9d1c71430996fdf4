/*
 * Runs a program with its stdout and stderr on one pipe, under one deadline. The first loop polls
 * and reads until the pipe closes, the second asks waitpid until the child has ended; both watch
 * for cancellation and the deadline between waits. On cancellation, timeout or a failed poll the
 * child is killed and reaped before the error is returned.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/child_process.h"

extern char** environ;

namespace plovrin::platform {
namespace {

// Closes a descriptor once, whichever way the run ends.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Follows the shell's convention: a child ended by SIGTERM (15) gives 143.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Ends a child that must not outlive the run, and reaps it.
void killAndReap(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  // A signal can interrupt waitpid; giving up then would leave a zombie.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<ProgramRun> runProgram(const Context& ctx, const std::string& path,
                              const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                              std::size_t maxOutput) {
  int pipeEnds[2];
  // Both ends close on exec, so the child keeps only the copies dup2 makes as its stdout and
  // stderr, which do not carry the flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return errorf("run {}: {}", path, std::strerror(errno));
  OwnedDescriptor reading(pipeEnds[0]), writing(pipeEnds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writing.get(), STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn, not fork: the caller may have threads, and the child must start from nothing of ours.
  int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return errorf("run {}: {}", path, std::strerror(spawned));
  // The parent's copy must go, or the pipe would keep a writer and read would never report the
  // end.
  writing.reset();

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    if (ctx.cancelled()) {
      killAndReap(child);
      return cancelledError();
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Counted in whole milliseconds: 0.9 ms left is 0 and ends the run.
    if (left.count() <= 0) {
      killAndReap(child);
      return errorf("{} did not finish within {:g} s", path, static_cast<double>(limit.count()) / 1000);
    }
    // Short waits, so that Ctrl+C is seen within a moment.
    pollfd ready{reading.get(), POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    if (polled < 0 && errno != EINTR) {
      int err = errno;
      killAndReap(child);
      return errorf("run {}: {}", path, std::strerror(err));
    }
    if (polled <= 0) continue;
    ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error only ends the reading; the exit code still comes from the loop
    // below.
    if (got <= 0) break;
    // Cannot underflow, and is 0 once the bound is met: with a bound of 25 and 22 bytes held, 3
    // more are kept and the rest dropped.
    std::size_t room = maxOutput - std::min(maxOutput, run.output.size());
    run.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
  // Its output is closed: it has ended or is about to, unless it closed its streams on purpose.
  while (true) {
    int status = 0;
    // WNOHANG gives 0 while the child runs, so the limit still holds for one that closed its
    // output early.
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      run.exitCode = exitCodeOf(status);
      return run;
    }
    if (done < 0 && errno != EINTR) return errorf("run {}: {}", path, std::strerror(errno));
    if (ctx.cancelled()) {
      killAndReap(child);
      return cancelledError();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      killAndReap(child);
      return errorf("{} did not finish within {:g} s", path, static_cast<double>(limit.count()) / 1000);
    }
    ::usleep(10 * 1000);
  }
}

}  // namespace plovrin::platform
