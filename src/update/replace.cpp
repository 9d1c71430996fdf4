/*
 * Swaps an executable for new bytes by way of two neighbours, path.new and path.old. The new file
 * is written and checked first, then the current one is moved aside and the new one takes its
 * name. Until the first rename the installed program is untouched, and a failed second rename
 * moves it back. After success path.old stays behind until the next replacement removes it.
 */
#include "update/replace.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace plovrin::update {
namespace fs = std::filesystem;

namespace {

Error noPermission(const std::string& path) {
  return errorf("no permission to replace {}; run the update as the user who installed it", path);
}

Error renameError(const std::string& from, const std::string& to, const std::error_code& code) {
  return errorf("rename {} to {}: {}", from, to, code.message());
}

bool permissionRefused(const std::error_code& code) {
  return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
         code == std::errc::read_only_file_system;
}

}  // namespace

Status replaceExecutableAt(const std::string& given, std::string_view bytes, const CheckBeforeSwap& check) {
  std::error_code code;
  std::string path = given;
  // Through a symbolic link the target is replaced and the link stays; if resolving fails, the
  // path is used as given.
  if (auto resolved = fs::canonical(given, code); !code) path = resolved.string();

  // The new file keeps the permissions of the one it replaces (0755 when they cannot be read).
  unsigned mode = 0755;
  if (auto status = fs::status(path, code); !code) {
    mode = static_cast<unsigned>(status.permissions() & fs::perms::mask);
  }
  // In the same directory, so the renames need not cross file systems.
  const std::string fresh = path + ".new";
  const std::string old = path + ".old";
  if (auto written = platform::replaceFile(fresh, bytes, mode, 0); !written) {
    if (errorAs<platform::PermissionDenied>(written.error())) return noPermission(path);
    return written.error();
  }
  if (check) {
    if (auto checked = check(fresh); !checked) {
      fs::remove(fresh, code);
      return checked.error();
    }
  }
  fs::remove(old, code);
  if (fs::rename(path, old, code); code) {
    // A separate code, as the cleanup would overwrite the one reported below.
    std::error_code ignored;
    fs::remove(fresh, ignored);
    return permissionRefused(code) ? noPermission(path) : renameError(path, old, code);
  }
  if (fs::rename(fresh, path, code); code) {
    Error failed = renameError(fresh, path, code);
    std::error_code ignored;
    fs::remove(fresh, ignored);
    // Without this the user would be left with no program under its name.
    fs::rename(old, path, ignored);
    return failed;
  }
  return ok();
}

}  // namespace plovrin::update
