#include <dlfcn.h>

#include "platform/shared_library.h"

namespace plovrin::platform {

namespace {

std::string lastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown reason";
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(std::string name, const std::vector<std::string>& files) {
  if (files.empty()) return errorf("load {}: no file to load it from", name);
  std::string reason;
  for (const std::string& file : files) {
    // RTLD_NOW: a library whose own dependencies lack a function fails here, with a message, rather
    // than ending the process in the middle of a request. RTLD_LOCAL keeps its names out of the way of
    // everything loaded later.
    if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return SharedLibrary(std::move(name), file, handle);
    }
    if (reason.empty()) reason = lastLoaderError();
  }
  return errorf("load {}: {}", name, reason);
}

Result<void*> SharedLibrary::find(const char* symbol) const {
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) {
    return errorf("load {}: {} has no function {} (a newer version of {} is needed)", name_, file_, symbol,
                  name_);
  }
  return address;
}

}  // namespace plovrin::platform
