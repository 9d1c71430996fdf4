// Shared libraries of the system opened at run time, for what only some commands need (the HTTP
// stack, archive reading, SHA-256): a library the program links is loaded, relocated and initialised
// at every start, even for `version`, `--help` or the completion that runs at each Tab press.
// A library opened here stays loaded until the process ends. shared_library_posix.cpp implements it
// with dlopen; each platform has its own file, chosen by the build.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/result.h"

namespace plovrin::platform {

class SharedLibrary {
 public:
  // Opens the first of `files` that loads (sonames such as "libcurl.so.4"). `name` is how errors
  // call the library ("libcurl"); an error names the file that was tried and why it did not load.
  static Result<SharedLibrary> open(std::string name, const std::vector<std::string>& files);

  // Points `function` at the exported function `symbol`, or fails naming the library, its file and
  // the missing function (an older version of the library than the program was built for).
  template <class Function>
  Status find(const char* symbol, Function*& function) const {
    PLOVRIN_TRY(void* address, find(symbol));
    function = reinterpret_cast<Function*>(address);
    return ok();
  }

  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }

 private:
  SharedLibrary(std::string name, std::string file, void* handle)
      : name_(std::move(name)), file_(std::move(file)), handle_(handle) {}
  Result<void*> find(const char* symbol) const;

  std::string name_;
  std::string file_;
  void* handle_ = nullptr;
};

// Runs `load` (a lambda that opens a library and fills its function table) the first time the
// call site is reached, and returns what it gave then at every later call. The result is never
// destroyed: a thread still ending while the process exits (an HTTP exchange's worker closing its
// handles) may look the library up after static destructors have run, and must find it as it was.
template <class Load>
const auto& loadOnce(Load load) {
  static const auto* const loaded = new decltype(load())(load());  // NOLINT: kept to the end on purpose
  return *loaded;
}

}  // namespace plovrin::platform
