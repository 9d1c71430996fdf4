// Write permission is taken away; root ignores permissions, so for root the folder is made
// immutable instead (as `chattr +i` does).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "support/locked_folder.h"

namespace plovrin {

namespace {

bool setImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

}  // namespace

LockedFolder::LockedFolder(std::string path) : path_(std::move(path)) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) {
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
    locked_ = true;
    return;
  }
  locked_ = setImmutable(path_, true);
}

LockedFolder::~LockedFolder() {
  if (!locked_) return;
  if (::geteuid() != 0) {
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  } else {
    setImmutable(path_, false);
  }
}

}  // namespace plovrin
