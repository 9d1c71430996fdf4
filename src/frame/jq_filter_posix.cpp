// --jq through the system's libjq, opened on first use. Values cross into jq and back as JSON
// text: jq reads numbers as doubles either way, and the one JSON writer of the program prints
// what comes back.
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "api/transport.h"
#include "frame/jq_filter.h"
#include "platform/shared_library.h"

// libjq's headers are C without extern "C", and jv.h defines jv_is_valid in the header itself, which
// an unoptimised build keeps, unused, with its call to jv_get_kind. The program never links libjq, so
// the headers' names live in a namespace of their own, where that one call is answered through the
// table of functions opened at run time (below). The C headers they include come first, outside it.
namespace plovrin::libjq {
#include <jq.h>
}  // namespace plovrin::libjq

namespace plovrin {

namespace {

// The child's exit code when it lost its parent or its pipe.
constexpr int kChildLost = 70;

using libjq::jq_state;
using libjq::jv;
using libjq::JV_KIND_ARRAY;
using libjq::JV_KIND_INVALID;
using libjq::JV_KIND_OBJECT;
using libjq::JV_KIND_STRING;

// Exactly the functions the filter calls, with the signatures the headers declare.
struct JqLibrary {
  decltype(&libjq::jq_init) init = nullptr;
  decltype(&libjq::jq_teardown) teardown = nullptr;
  decltype(&libjq::jq_set_error_cb) setErrorCallback = nullptr;
  decltype(&libjq::jq_compile) compile = nullptr;
  decltype(&libjq::jq_start) start = nullptr;
  decltype(&libjq::jq_next) next = nullptr;
  decltype(&libjq::jq_halted) halted = nullptr;
  decltype(&libjq::jq_get_error_message) errorMessage = nullptr;
  decltype(&libjq::jv_parse_sized) parse = nullptr;
  decltype(&libjq::jv_dump_string) dumpString = nullptr;
  decltype(&libjq::jv_string_value) stringValue = nullptr;
  decltype(&libjq::jv_get_kind) kind = nullptr;
  decltype(&libjq::jv_copy) copy = nullptr;
  decltype(&libjq::jv_free) free = nullptr;
  decltype(&libjq::jv_invalid_has_msg) invalidHasMessage = nullptr;
  decltype(&libjq::jv_invalid_get_msg) invalidMessage = nullptr;
};

Result<JqLibrary> openJqLibrary() {
  PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("libjq", {"libjq.so.1"}));
  JqLibrary jq;
  PLOVRIN_CHECK(library.find("jq_init", jq.init));
  PLOVRIN_CHECK(library.find("jq_teardown", jq.teardown));
  PLOVRIN_CHECK(library.find("jq_set_error_cb", jq.setErrorCallback));
  PLOVRIN_CHECK(library.find("jq_compile", jq.compile));
  PLOVRIN_CHECK(library.find("jq_start", jq.start));
  PLOVRIN_CHECK(library.find("jq_next", jq.next));
  PLOVRIN_CHECK(library.find("jq_halted", jq.halted));
  PLOVRIN_CHECK(library.find("jq_get_error_message", jq.errorMessage));
  PLOVRIN_CHECK(library.find("jv_parse_sized", jq.parse));
  PLOVRIN_CHECK(library.find("jv_dump_string", jq.dumpString));
  PLOVRIN_CHECK(library.find("jv_string_value", jq.stringValue));
  PLOVRIN_CHECK(library.find("jv_get_kind", jq.kind));
  PLOVRIN_CHECK(library.find("jv_copy", jq.copy));
  PLOVRIN_CHECK(library.find("jv_free", jq.free));
  PLOVRIN_CHECK(library.find("jv_invalid_has_msg", jq.invalidHasMessage));
  PLOVRIN_CHECK(library.find("jv_invalid_get_msg", jq.invalidMessage));
  return jq;
}

Result<const JqLibrary*> jqLibrary() {
  static JqLibrary table;
  return platform::loadOnce([]() -> Result<const JqLibrary*> {
    PLOVRIN_TRY(table, openJqLibrary());
    return &table;
  });
}

// The text of a jq value, consuming it: a string's own text, anything else as compact JSON.
std::string textOf(const JqLibrary& jq, jv value) {
  if (jq.kind(value) == JV_KIND_STRING) {
    std::string text = jq.stringValue(value);
    jq.free(value);
    return text;
  }
  jv dumped = jq.dumpString(value, 0);
  std::string text = jq.stringValue(dumped);
  jq.free(dumped);
  return text;
}

// Compile messages come as "jq: error: <what> at <top-level>, line 1:" followed by the program,
// and a last count of the errors; the first part of each is what people need.
void collectMessage(void* data, jv message) {
  auto* state = static_cast<std::pair<const JqLibrary*, std::vector<std::string>>*>(data);
  std::string text = textOf(*state->first, message);
  if (text.rfind("jq: error: ", 0) == 0) text.erase(0, 11);
  if (text.rfind("jq: ", 0) == 0 && text.find("compile error") != std::string::npos) return;
  // jq pads the line of the program it quotes with blanks.
  std::string trimmed;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) trimmed += (trimmed.empty() ? "" : "\n") + line;
    start = end + 1;
  }
  state->second.push_back(std::move(trimmed));
}

// Runs report nothing through the callback that is not also their result; whatever comes is dropped
// instead of being written to the process's stderr by libjq's default.
void dropMessage(void* data, jv message) { static_cast<const JqLibrary*>(data)->free(message); }

// The child's report, one line each: "R" and a result as compact JSON (which never holds a line
// break), or "E" and an error message as a JSON string. Its exit code says whether it finished.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ::_exit(kChildLost);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void reportError(int fd, const std::string& message) {
  writeAll(fd, "E" + JSON(message).dump(-1, ' ', false, JSON::error_handler_t::replace) + "\n");
}

// The child: runs the expression over the input and reports each result; never returns.
[[noreturn]] void runInChild(const JqLibrary& jq, jq_state* state, const std::string& input, int report) {
  jv parsed = jq.parse(input.data(), static_cast<int>(input.size()));
  if (jq.kind(parsed) == JV_KIND_INVALID) {
    // Such as a value nested deeper than jq reads.
    reportError(report, "jq cannot read the value to filter: " + textOf(jq, jq.invalidMessage(parsed)));
    ::_exit(0);
  }
  jq.start(state, parsed, 0);
  for (;;) {
    jv result = jq.next(state);
    if (jq.kind(result) == JV_KIND_INVALID) {
      if (!jq.invalidHasMessage(jq.copy(result))) {
        jq.free(result);
        break;
      }
      reportError(report, "jq: " + textOf(jq, jq.invalidMessage(result)));
      ::_exit(0);
    }
    writeAll(report, "R" + textOf(jq, jq.dumpString(result, 0)) + "\n");
  }
  // halt_error: its message is the error; halt alone ends the results.
  if (jq.halted(state)) {
    jv message = jq.errorMessage(state);
    if (jq.kind(message) == JV_KIND_STRING || jq.kind(message) == JV_KIND_OBJECT ||
        jq.kind(message) == JV_KIND_ARRAY) {
      std::string text = textOf(jq, message);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      reportError(report, "jq: " + text);
      ::_exit(0);
    }
    jq.free(message);
  }
  ::_exit(0);
}

// The resident memory of a process, from /proc; 0 when it cannot be read.
std::size_t residentBytes(pid_t process) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(process));
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return 0;
  unsigned long pages = 0, resident = 0;
  const bool read = std::fscanf(file, "%lu %lu", &pages, &resident) == 2;
  std::fclose(file);
  return read ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Ends a child that must not outlive the run, and reaps it.
void stopChild(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

class LibjqFilter : public JqFilter {
 public:
  LibjqFilter(const JqLibrary& jq, jq_state* state, Context ctx, JqLimits limits)
      : jq_(jq), state_(state), ctx_(std::move(ctx)), limits_(limits) {}
  ~LibjqFilter() override { jq_.teardown(&state_); }
  LibjqFilter(const LibjqFilter&) = delete;
  LibjqFilter& operator=(const LibjqFilter&) = delete;

  Result<std::vector<JSON>> run(const JSON& input) override {
    const std::string text = input.dump(-1, ' ', false, JSON::error_handler_t::replace);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errorf("jq: could not start: {}", std::strerror(errno));
    const std::size_t memoryBefore = residentBytes(::getpid());
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
      int err = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      return errorf("jq: could not start: {}", std::strerror(err));
    }
    if (child == 0) {
      ::close(ends[0]);
      // The child never outlives the program, whichever way that ends (a second Ctrl+C ends it on
      // the spot).
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(kChildLost);
      runInChild(jq_, state_, text, ends[1]);
    }
    ::close(ends[1]);
    auto results = collect(child, ends[0], memoryBefore);
    ::close(ends[0]);
    return results;
  }

 private:
  // The parent: reads the child's report as it comes, watching Ctrl+C, the bounds and the child's
  // memory; any failure stops the child.
  Result<std::vector<JSON>> collect(pid_t child, int report, std::size_t memoryBefore) {
    std::vector<JSON> results;
    std::size_t bytes = 0;
    std::string pending;
    std::optional<Error> failed;
    char buffer[64 * 1024];
    auto stop = [&](Error error) -> Result<std::vector<JSON>> {
      stopChild(child);
      return error;
    };
    for (;;) {
      if (ctx_.cancelled()) return stop(cancelledError());
      if (residentBytes(child) > memoryBefore + limits_.maxMemoryBytes) {
        return stop(errorf("jq: the expression needs more than {} of memory",
                           api::describeBytes(limits_.maxMemoryBytes)));
      }
      // Short waits, so that Ctrl+C and the memory are looked at often.
      pollfd ready{report, POLLIN, 0};
      int polled = ::poll(&ready, 1, 10);
      if (polled < 0 && errno != EINTR) return stop(errorf("jq: {}", std::strerror(errno)));
      if (polled <= 0) continue;
      ssize_t got = ::read(report, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(pending.data() + start, end - start);
        if (line.starts_with("E")) {
          auto message = parseJSON(line.substr(1));
          failed = Error(message && message->is_string() ? message->get<std::string>() : "jq failed");
          continue;
        }
        bytes += line.size() - 1;
        if (results.size() >= limits_.maxResults || bytes > limits_.maxResultBytes) {
          return stop(Error("jq: the expression gave more results than plovrin prints"));
        }
        auto value = parseJSON(line.substr(1));
        if (!value) return stop(Error("jq: " + value.error().message()));
        results.push_back(std::move(*value));
      }
      pending.erase(0, start);
      // A result still coming in counts towards the bound too: one huge value must not fill the
      // memory before its line ends.
      if (bytes + pending.size() > limits_.maxResultBytes) {
        return stop(Error("jq: the expression gave more results than plovrin prints"));
      }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return errorf("jq: {}", std::strerror(errno));
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return cancelledError();
    if (ctx_.cancelled()) return cancelledError();
    if (failed) return *failed;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // libjq aborts when an allocation fails.
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) {
        return Error("jq: the expression needs more memory than there is");
      }
      return Error("jq: the filter ended before it finished");
    }
    return results;
  }

  const JqLibrary& jq_;
  jq_state* state_;
  Context ctx_;
  JqLimits limits_;
};

}  // namespace

libjq::jv_kind libjq::jv_get_kind(jv value) {
  auto jq = jqLibrary();
  return jq ? (*jq)->kind(value) : JV_KIND_INVALID;
}

Result<std::unique_ptr<JqFilter>> compileJqFilter(const std::string& expression, const Context& ctx,
                                                  const JqLimits& limits) {
  PLOVRIN_TRY(const JqLibrary* jq, jqLibrary());
  jq_state* state = jq->init();
  if (state == nullptr) return Error("jq: could not start (out of memory)");
  auto filter = std::make_unique<LibjqFilter>(*jq, state, ctx, limits);
  std::pair<const JqLibrary*, std::vector<std::string>> messages{jq, {}};
  jq->setErrorCallback(state, collectMessage, &messages);
  const bool compiled = jq->compile(state, expression.c_str()) != 0;
  // The collection ends with this frame.
  jq->setErrorCallback(state, dropMessage, const_cast<JqLibrary*>(jq));
  if (!compiled) {
    std::string reason;
    for (const auto& message : messages.second) reason += (reason.empty() ? "" : "\n") + message;
    if (reason.empty()) reason = "jq could not compile it";
    return exitError(ExitCode::usage, Error("invalid --jq expression: " + reason));
  }
  return std::unique_ptr<JqFilter>(std::move(filter));
}

}  // namespace plovrin
