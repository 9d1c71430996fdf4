// Runs plovrin's entry point in-process: arguments, environment and stdin in; exit code, stdout
// and stderr out. Every command test goes through here, against a FakeService.
//
//   FakeService service;
//   service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {...}})"));
//   auto result = runPlovrin({"auth", "status"}, {.env = {{"PLOVRIN_TOKEN", "t"},
//                                                        {"PLOVRIN_HOST", service.url()}}});
//   EXPECT_EQ(result.code, 0);
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plovrin {

class App;

struct RunOptions {
  std::map<std::string, std::string> env;  // the whole environment the run sees
  std::string stdinText;
  bool stdinIsTerminal = false;
  bool stdoutIsTerminal = false;
  bool stderrIsTerminal = false;
  // Every write to stdout fails as on a full disk (errno ENOSPC), as `> /dev/full` does.
  bool stdoutIsFull = false;
  // Adjusts the App before the command runs (hooks, clock...).
  std::function<void(App&)> setup;
};

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

RunResult runPlovrin(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace plovrin
