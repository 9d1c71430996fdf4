// --jq through the system's libjq, opened on first use. Values cross into jq and back as JSON
// text: jq reads numbers as doubles either way, and the one JSON writer of the program prints
// what comes back.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/shared_library.h"
#include "cmd/jq_filter.h"

// libjq's headers are C without extern "C", and jv.h defines jv_is_valid in the header itself, which
// an unoptimised build keeps, unused, with its call to jv_get_kind. The program never links libjq, so
// the headers' names live in a namespace of their own, where that one call is answered through the
// table of functions opened at run time (below). The C headers they include come first, outside it.
namespace plovrin::libjq {
#include <jq.h>
}  // namespace plovrin::libjq

namespace plovrin {

namespace {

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
  PLOVRIN_TRY(api::SharedLibrary library, api::SharedLibrary::open("libjq", {"libjq.so.1"}));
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
  static const Result<const JqLibrary*> loaded = []() -> Result<const JqLibrary*> {
    PLOVRIN_TRY(table, openJqLibrary());
    return &table;
  }();
  return loaded;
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

class LibjqFilter : public JqFilter {
 public:
  LibjqFilter(const JqLibrary& jq, jq_state* state) : jq_(jq), state_(state) {}
  ~LibjqFilter() override { jq_.teardown(&state_); }
  LibjqFilter(const LibjqFilter&) = delete;
  LibjqFilter& operator=(const LibjqFilter&) = delete;

  Result<std::vector<Json>> run(const Json& input) override {
    const std::string text = input.dump(-1, ' ', false, Json::error_handler_t::replace);
    jv parsed = jq_.parse(text.data(), static_cast<int>(text.size()));
    if (jq_.kind(parsed) == JV_KIND_INVALID) {
      // Such as a value nested deeper than jq reads.
      return Error("jq cannot read the value to filter: " + textOf(jq_, jq_.invalidMessage(parsed)));
    }
    jq_.start(state_, parsed, 0);
    std::vector<Json> results;
    std::size_t bytes = 0;
    for (;;) {
      jv result = jq_.next(state_);
      if (jq_.kind(result) == JV_KIND_INVALID) {
        if (!jq_.invalidHasMessage(jq_.copy(result))) {
          jq_.free(result);
          break;
        }
        return Error("jq: " + textOf(jq_, jq_.invalidMessage(result)));
      }
      std::string dumped = textOf(jq_, jq_.dumpString(result, 0));
      bytes += dumped.size();
      if (results.size() >= kMaxJqResults || bytes > kMaxJqResultBytes) {
        return Error("jq: the expression gave more results than plovrin prints");
      }
      auto value = parseJson(dumped);
      if (!value) return Error("jq: " + value.error().message());
      results.push_back(std::move(*value));
    }
    // halt_error: its message is the error; halt alone ends the results.
    if (jq_.halted(state_)) {
      jv message = jq_.errorMessage(state_);
      if (jq_.kind(message) == JV_KIND_STRING || jq_.kind(message) == JV_KIND_OBJECT ||
          jq_.kind(message) == JV_KIND_ARRAY) {
        std::string text = textOf(jq_, message);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return Error("jq: " + text);
      }
      jq_.free(message);
    }
    return results;
  }

 private:
  const JqLibrary& jq_;
  jq_state* state_;
};

}  // namespace

libjq::jv_kind libjq::jv_get_kind(jv value) {
  auto jq = jqLibrary();
  return jq ? (*jq)->kind(value) : JV_KIND_INVALID;
}

Result<std::unique_ptr<JqFilter>> compileJqFilter(const std::string& expression) {
  PLOVRIN_TRY(const JqLibrary* jq, jqLibrary());
  jq_state* state = jq->init();
  if (state == nullptr) return Error("jq: could not start (out of memory)");
  auto filter = std::make_unique<LibjqFilter>(*jq, state);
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
