// Windows decides who may write in a folder by its access list, not by attributes (a read-only
// folder still takes new files), and Wine, on which these tests run, keeps access lists without
// enforcing them. No folder is locked here: the tests that need one skip.
#include "support/locked_folder.h"

namespace plovrin {

LockedFolder::LockedFolder(std::string path) : path_(std::move(path)) {}

LockedFolder::~LockedFolder() = default;

}  // namespace plovrin
