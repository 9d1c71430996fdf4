/*
 * Starts the new program through the given runner and compares the first line it prints with the
 * expected name and version. The checks go from start to exit code to output, so the error names
 * the earliest thing that went wrong.
 */
#include "update/program_check.h"

#include <fmt/format.h>

namespace plovrin::update {
namespace {

// What a program that is not ours printed, made safe to show: the first line, printable ASCII only,
// cut short.
std::string shownLine(std::string_view output) {
  constexpr std::size_t kShown = 80;
  std::string_view line = output.substr(0, output.find_first_of("\r\n"));
  std::string shown;
  for (char c : line.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (line.size() > kShown) shown += "...";
  return shown;
}

}  // namespace

Status checkProgramRuns(const Context& ctx, const std::string& path, std::string_view version,
                        const platform::ProgramRunner& run) {
  // An empty runner fails the check; it does not skip it.
  if (!run) return Error("the new plovrin does not run here: programs cannot be started");
  auto answer = run(ctx, path, {"--version"}, kVersionCheckLimit, 4096);
  if (!answer) {
    // A cancelled run says nothing about the program, so its error gets no prefix blaming it.
    if (ctx.cancelled()) return answer.error();
    return wrap("the new plovrin does not run here: ", answer.error());
  }
  if (answer->exitCode != 0) {
    return errorf("the new plovrin does not run here: it ended with exit code {}", answer->exitCode);
  }
  const std::string expected = fmt::format("plovrin {}", version);
  std::string_view output = answer->output;
  // For 0.7.1, "plovrin 0.7.1\r\n" matches and "plovrin 0.7.10" does not.
  std::string_view first = output.substr(0, output.find_first_of("\r\n"));
  if (first != expected) {
    return errorf("the new program does not say it is {} (it says \"{}\")", expected, shownLine(output));
  }
  return ok();
}

}  // namespace plovrin::update
