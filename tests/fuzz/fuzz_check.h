// What every fuzz target shares: the libFuzzer entry point's declaration, a check that stops the
// run with a message when a property does not hold (a crash is what the fuzzer reports and what
// the replay of seeds fails on), a way to see outcomes, and the input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace plovrin::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

// With FUZZ_SHOW set, prints what a target made of an input (an error's text, say): the way to
// see that a new seed reaches the code it was written for.
inline void show(std::string_view what) {
  if (std::getenv("FUZZ_SHOW") != nullptr)
    std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace plovrin::fuzz

// Unlike assert, stays on in every build type.
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::plovrin::fuzz::fail(#condition, __FILE__, __LINE__))
