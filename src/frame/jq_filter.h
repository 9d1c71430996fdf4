// --jq: a jq expression that filters the JSON a command prints. The expression is compiled while
// the flags are checked, so that a mistake in it stops the command before anything is sent; it then
// runs once over the whole value the command would have printed (a list's one array, a view's
// object, `api`'s reply).
//
// libjq is opened on first use (platform/shared_library.h): commands without --jq never load it or the
// regular-expression library it brings. jq_filter_posix.cpp opens it; the Windows build has no
// libjq, and jq_filter_windows.cpp answers every expression with an error. libjq can neither be
// interrupted nor bounded from outside (it aborts the process when memory runs out), so each run
// happens in a child process the program watches, stops and measures.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/json.h"
#include "support/result.h"

namespace plovrin {

class JqFilter {
 public:
  virtual ~JqFilter() = default;
  // Every result of the expression over the input, in order. A run-time error of jq ("Cannot index
  // number with \"name\"") fails with jq's message; results come back only when all of them did.
  virtual Result<std::vector<JSON>> run(const JSON& input) = 0;
};

// What one run may take: an expression such as `repeat(1)`, `[range(1e12)]` or `def f: [f]; f` must
// end with an error rather than fill the memory.
struct JqLimits {
  std::size_t maxResults = 100000;                    // results gathered
  std::size_t maxResultBytes = 64 * 1024 * 1024;      // their size as JSON text
  std::size_t maxMemoryBytes = std::size_t{1} << 30;  // the memory the filter works in
};

// The compiled expression. A mistake in it is a usage error (exit 2) "invalid --jq expression: "
// and jq's message; a libjq that cannot be loaded fails with the loader's reason (exit 1). Each run
// ends at once, cancelled, when `ctx` is (the first Ctrl+C).
Result<std::unique_ptr<JqFilter>> compileJqFilter(const std::string& expression, const Context& ctx,
                                                  const JqLimits& limits = {});

}  // namespace plovrin
