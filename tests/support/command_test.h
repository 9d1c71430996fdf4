// The fixture of every command test: a FakeService and runs of plovrin's entry point against it,
// with the clock fixed at local noon of 2026-12-03 (no test depends on the day). A run is signed
// in with a token given by environment (`run`), signed out (`signedOut`: a configuration file
// that does not exist), or with the kept sign-in of a configuration file of the test's own
// (`runKept`, the file at `configPath`). When the test ends, every route it set up on the service
// must have been used.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/json_text.h"
#include "support/runner.h"
#include "support/temp_folder.h"

namespace plovrin {

// Noon of that day by the local clock, so the local date is that day in every time zone.
inline std::chrono::system_clock::time_point localNoon(int year, int month, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&noon));
}

// The body of a request, as jsonText.
inline std::string bodyOf(const RecordedRequest& request) { return jsonText(request.body); }

// The line that follows every usage error.
inline const std::string kUsageHint = "Run `plovrin --help` or `plovrin <command> --help` for usage.\n";

class CommandTest : public ::testing::Test {
 public:
  void TearDown() override {
    if (checkRoutesUsed) {
      for (const auto& label : service.unusedRoutes()) ADD_FAILURE() << "no request used the route " << label;
    }
  }

  // Signed in with `token`, given by environment.
  RunResult run(std::vector<std::string> args, RunOptions options = {}) {
    options.env.emplace("PLOVRIN_TOKEN", token);
    return runAgainstService(args, std::move(options));
  }
  RunResult run(std::vector<std::string> args, std::string stdinText) {
    return run(std::move(args), RunOptions{.stdinText = std::move(stdinText)});
  }
  // Nobody signed in.
  RunResult signedOut(std::vector<std::string> args, RunOptions options = {}) {
    options.env.emplace("PLOVRIN_CONFIG", folder.path("no-such-config.json"));
    return runAgainstService(args, std::move(options));
  }
  // The kept sign-in of the configuration file at configPath().
  RunResult runKept(std::vector<std::string> args, RunOptions options = {}) {
    options.env.emplace("PLOVRIN_CONFIG", configPath());
    return runAgainstService(args, std::move(options));
  }
  std::string configPath() const { return folder.path("config.json"); }

  FakeService service;
  TempFolder folder;
  std::string token = "t0k";
  // A test whose routes are there for requests that may or may not come clears this.
  bool checkRoutesUsed = true;

 private:
  RunResult runAgainstService(const std::vector<std::string>& args, RunOptions options) {
    options.env.emplace("PLOVRIN_HOST", service.url());
    auto given = std::move(options.setup);
    options.setup = [given](App& app) {
      app.Now = [] { return localNoon(2026, 12, 3); };
      if (given) given(app);
    };
    return runPlovrin(args, options);
  }
};

}  // namespace plovrin
