// Errors are values. An Error has a message and, optionally, a typed detail (an exit code, a
// service reply's status...) and the error it wraps. Wrapping keeps the cause findable:
// errorAs<ExitError>(err) searches the whole chain the way the exit-code rules need.
#pragma once

#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plovrin {

// Base of the typed details an error may carry. Subclasses are plain records.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

class Error {
 public:
  explicit Error(std::string message, std::shared_ptr<const ErrorDetail> detail = nullptr);
  Error(std::string message, std::shared_ptr<const ErrorDetail> detail, const Error& cause);

  const std::string& message() const;
  // The error this one wraps, if any.
  std::optional<Error> cause() const;
  // This link's own detail (not the chain's); use errorAs to search the chain.
  const ErrorDetail* detail() const;

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const ErrorDetail> detail;
    std::shared_ptr<const Node> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// The first detail of type T in the chain that starts at err, or nullptr.
template <class T>
const T* errorAs(const Error& err) {
  std::optional<Error> link = err;
  while (link) {
    if (auto* found = dynamic_cast<const T*>(link->detail())) return found;
    link = link->cause();
  }
  return nullptr;
}

// A plain error with a formatted message.
template <class... Args>
Error errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...));
}

// "prefix" followed by the cause's message, keeping the cause in the chain
// (the "%w" wrapping: wrap("read config: ", err)).
Error wrap(std::string_view prefix, const Error& cause);

// The process's exit codes, as scripts rely on them.
enum class ExitCode : int {
  ok = 0,
  failed = 1,
  usage = 2,      // a wrong command line: nothing was sent
  signedOut = 4,  // no sign-in, or the service refused the token
  notFound = 5,
  interrupted = 130,  // given up with Ctrl+C, as shells count it
};

// An error that decides the process's exit code.
struct ExitError : ErrorDetail {
  explicit ExitError(ExitCode code) : code(code) {}
  ExitCode code;
};

// Wraps err so that its message stays the same and the exit code is `code`.
Error exitError(ExitCode code, const Error& err);

// An error carrying exit code 2 (a wrong command line) with a formatted message.
template <class... Args>
Error usageErrorf(fmt::format_string<Args...> format, Args&&... args) {
  return exitError(ExitCode::usage, errorf(format, std::forward<Args>(args)...));
}

// The error of a cancelled context (Ctrl+C, or a caller that gave up).
struct CancelledError : ErrorDetail {};
Error cancelledError();

}  // namespace plovrin
