#include "support/runner.h"

#include <cerrno>
#include <sstream>
#include <streambuf>

#include "cmd/commands.h"
#include "frame/app.h"

namespace plovrin {

namespace {

// A stream buffer that takes up to its (small) buffer and then fails every write, as a full disk.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
  int sync() override {
    errno = ENOSPC;
    return -1;
  }
};

}  // namespace

RunResult runPlovrin(const std::vector<std::string>& args, const RunOptions& options) {
  std::istringstream in(options.stdinText);
  std::ostringstream out;
  std::ostringstream err;
  FullDisk full;
  std::ostream fullOut(&full);
  auto env = options.env;
  App app(in, options.stdoutIsFull ? fullOut : out, err, [env](std::string_view name) {
    auto found = env.find(std::string(name));
    return found == env.end() ? std::string() : found->second;
  });
  app.OpenBrowser = [](const std::string&) -> Status { return Error("no browser in tests"); };
  // Tests never wait for real: a wait ends at once unless the context was cancelled.
  app.Wait = [](const Context& ctx, std::chrono::milliseconds) -> Status {
    if (ctx.cancelled()) return cancelledError();
    return ok();
  };
  bool stdinTerminal = options.stdinIsTerminal;
  bool stdoutTerminal = options.stdoutIsTerminal;
  app.InputIsTerminal = [stdinTerminal] { return stdinTerminal; };
  app.OutputIsTerminal = [stdoutTerminal] { return stdoutTerminal; };
  bool stderrTerminal = options.stderrIsTerminal;
  app.ErrorIsTerminal = [stderrTerminal] { return stderrTerminal; };
  if (options.setup) options.setup(app);

  auto root = NewRootCommand(app);
  RunResult result;
  result.code = run(app, *root, Context::background(), args);
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace plovrin
