// A folder in which no file may be made, for tests of "no permission" paths, undone when it goes
// out of scope so that the folder can be removed. Where the platform or the file system cannot lock
// a folder for the user running the tests, locked() is false and the test should be skipped.
#pragma once

#include <string>

namespace plovrin {

class LockedFolder {
 public:
  explicit LockedFolder(std::string path);
  ~LockedFolder();
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool locked() const { return locked_; }

 private:
  std::string path_;
  bool locked_ = false;
};

}  // namespace plovrin
