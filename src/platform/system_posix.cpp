// POSIX (Linux, macOS) side of the platform layer; system_windows.cpp is the other (the build picks one
// by its target).

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include "platform/platform.h"

extern char** environ;

namespace plovrin::platform {
namespace {

Error systemError(std::string_view what, const std::string& path, int err) {
  std::shared_ptr<const ErrorDetail> detail;
  if (err == EACCES || err == EPERM || err == EROFS) detail = std::make_shared<PermissionDenied>();
  return Error(fmt::format("{} {}: {}", what, path, std::strerror(err)), std::move(detail));
}

std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Temporary files of replaceFile that a killed run left behind: "<name>.tmp-" and eight hex
// digits, untouched for a minute (a live writer holds its own for milliseconds). Those of the
// configuration file hold tokens, so they must not outlive the run that made them.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = name + ".tmp-";
  const std::time_t now = std::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (!candidate.starts_with(prefix) || candidate.size() != prefix.size() + 8) continue;
    std::string_view suffix = candidate.substr(prefix.size());
    if (suffix.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
    std::string stale = folder + "/" + std::string(candidate);
    struct stat info {};
    if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime >= 60) {
      ::unlink(stale.c_str());
    }
  }
  ::closedir(dir);
}

// mkdir -p with `mode` for each folder it creates.
Status makeFolders(const std::string& folder, unsigned mode) {
  if (folder.empty() || folder == "." || folder == "/") return ok();
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return ok();
    return errorf("mkdir {}: not a directory", folder);
  }
  PLOVRIN_CHECK(makeFolders(parentOf(folder), mode));
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return systemError("mkdir", folder, errno);
  return ok();
}

}  // namespace

Environment processEnvironment() {
  return [](std::string_view name) -> std::string {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
  };
}

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

Status openBrowser(const std::string& address) {
  PLOVRIN_CHECK(checkBrowserAddress(address));
  // Fork twice so the handler is not our child: we neither wait for it nor leave a zombie.
  // A close-on-exec pipe tells whether the handler could be started: it reaches end of file
  // when exec succeeds, and carries errno when it fails.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return systemError("start", "xdg-open", errno);
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return systemError("start", "xdg-open", err);
  }
  if (child == 0) {
    ::close(report[0]);
    if (::fork() == 0) {
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
      }
      char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
      ::execvp("xdg-open", argv);
      int err = errno;
      [[maybe_unused]] auto n = ::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) return systemError("start", "xdg-open", err);
  return ok();
}

Result<std::string> userConfigDir(const Environment& env) {
  if (auto xdg = env("XDG_CONFIG_HOME"); !xdg.empty()) return xdg;
  auto home = env("HOME");
  if (home.empty()) return Error("neither $XDG_CONFIG_HOME nor $HOME is defined");
  return home + "/.config";
}

Result<std::string> userCacheDir(const Environment& env) {
  if (auto xdg = env("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
  auto home = env("HOME");
  if (home.empty()) return Error("neither $XDG_CACHE_HOME nor $HOME is defined");
  return home + "/.cache";
}

Result<std::string> executablePath() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length < 0) return systemError("readlink", "/proc/self/exe", errno);
  return std::string(buffer, static_cast<size_t>(length));
}

Status replaceFile(const std::string& path, std::string_view bytes, unsigned fileMode, unsigned folderMode) {
  return replaceFileWith(path, fileMode, folderMode,
                         [bytes](const ByteWriter& write) { return write(bytes); });
}

Status replaceFileWith(const std::string& path, unsigned fileMode, unsigned folderMode,
                       const ByteProducer& produce) {
  auto folder = parentOf(path);
  if (folderMode != 0) PLOVRIN_CHECK(makeFolders(folder, folderMode));

  std::random_device random;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = fmt::format("{}.tmp-{:08x}", path, random());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (fd < 0 && errno != EEXIST) return systemError("open", temporary, errno);
  }
  if (fd < 0) return systemError("open", temporary, EEXIST);

  auto discard = [&] {
    ::close(fd);
    ::unlink(temporary.c_str());
  };
  auto fail = [&](std::string_view what, int err) {
    discard();
    return systemError(what, path, err);
  };
  // open() applies the umask; the file's mode is the one asked for.
  if (::fchmod(fd, fileMode) != 0) return fail("chmod", errno);
  Status produced = produce([&](std::string_view bytes) -> Status {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return systemError("write", path, errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ok();
  });
  if (!produced) {
    discard();
    return produced;
  }
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    ::unlink(temporary.c_str());
    return systemError("close", path, errno);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return systemError("rename", path, err);
  }
  removeStaleTemporaries(folder, path.substr(path.find_last_of('/') + 1));
  return ok();
}

void cancelOnInterrupt(const Context& ctx) {
  // SIGINT is blocked in every thread (threads started later inherit the mask) and taken by one
  // watcher thread, which may then use locks freely.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &interrupt, nullptr) != 0) return;
  std::thread([interrupt, ctx] {
    int signal = 0;
    if (sigwait(&interrupt, &signal) != 0) return;
    ctx.cancel();
    if (sigwait(&interrupt, &signal) == 0) std::_Exit(130);
  }).detach();
}

namespace {

// Opens a file for reading; `missing` is set (and -1 returned with no error) when it does not exist.
Result<int> openForReading(const std::string& path, bool* missing, int extraFlags) {
  if (missing) *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
  if (fd >= 0) return fd;
  if (errno == ENOENT && missing) {
    *missing = true;
    return -1;
  }
  return systemError("open", path, errno);
}

// Reads what is left of an open file and closes it.
Result<std::string> readToEnd(int fd, const std::string& path, size_t maxBytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return systemError("read", path, err);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > maxBytes) {
      ::close(fd);
      return Error(fmt::format("{} is larger than {} bytes", path, maxBytes),
                   std::make_shared<FileTooLarge>());
    }
  }
  ::close(fd);
  return content;
}

}  // namespace

Result<std::string> readFile(const std::string& path, bool* missing, size_t maxBytes) {
  PLOVRIN_TRY(int fd, openForReading(path, missing, 0));
  if (fd < 0) return std::string();
  return readToEnd(fd, path, maxBytes);
}

PathKind pathKind(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? PathKind::missing : PathKind::other;
  if (S_ISREG(info.st_mode)) return PathKind::regular;
  if (S_ISDIR(info.st_mode)) return PathKind::folder;
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return PathKind::stream;
  return PathKind::other;
}

Status writeIntoStream(const std::string& path, std::string_view bytes) {
  return writeIntoStreamWith(path, [bytes](const ByteWriter& write) { return write(bytes); });
}

Status writeIntoStreamWith(const std::string& path, const ByteProducer& produce) {
  // No O_CREAT: should the device or FIFO be gone by now, nothing is made in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return systemError("open", path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    ::close(fd);
    return Error(fmt::format("{} is no longer a device or a FIFO", path));
  }
  Status produced = produce([&](std::string_view bytes) -> Status {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return systemError("write", path, errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ok();
  });
  if (!produced) {
    ::close(fd);
    return produced;
  }
  if (::close(fd) != 0) return systemError("close", path, errno);
  return ok();
}

Result<std::string> readOwnFile(const std::string& path, bool* missing, size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
  PLOVRIN_TRY(int fd, openForReading(path, missing, O_NONBLOCK | O_NOCTTY));
  if (fd < 0) return std::string();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return Error(fmt::format("{} is not a regular file of this user's", path));
  }
  return readToEnd(fd, path, maxBytes);
}

}  // namespace plovrin::platform
