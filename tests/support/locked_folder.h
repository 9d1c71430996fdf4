// A folder in which no file may be made, for tests of "no permission" paths: write permission is
// taken away, and for root, who ignores permissions, the folder is made immutable instead (as
// `chattr +i` does). Undone when it goes out of scope, so the folder can be removed.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace plovrin {

class LockedFolder {
 public:
  explicit LockedFolder(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
      fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
      locked_ = true;
      return;
    }
    locked_ = setImmutable(true);
  }
  ~LockedFolder() {
    if (!locked_) return;
    if (::geteuid() != 0) {
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    } else {
      setImmutable(false);
    }
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  // False where the file system cannot lock it for root (the test should be skipped).
  bool locked() const { return locked_; }

 private:
  bool setImmutable(bool on) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  bool locked_ = false;
};

}  // namespace plovrin
