// Test helpers of the library commands (topics, ratings, tracking, notes): a FakeService and a
// run against it, signed in or not, with the clock fixed at local noon of 2026-12-03; the ids of
// one topic that resolve without a request; and the service's reply for reading that topic.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "fake_service/fake_service.h"
#include "support/runner.h"

namespace plovrin::testing {

// The line that follows every usage error.
inline const std::string kUsageHint = "Run `plovrin --help` or `plovrin <command> --help` for usage.\n";

inline constexpr const char* kCategoryID = "films-k7qm2x";
inline constexpr const char* kTopicID = "past-lives-a8b2c9";
inline const std::string kTopicPath = "/v1/categories/films-k7qm2x/topics/past-lives-a8b2c9";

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

// The reply to reading Past Lives in Films on a 1 to 10 scale; the members given are the topic's
// ratings and dimensions, and any further members of the topic ("tracking": {...}).
inline std::string topicReply(const std::string& ratings = "[]", const std::string& dimensions = "[]",
                              const std::string& more = "") {
  return R"({"category": {"id": "films-k7qm2x", "name": "Films"},
             "data": {"id": "past-lives-a8b2c9", "name": "Past Lives", "categoryId": "films-k7qm2x",
                      "scale": 10, "scaleMin": 1, "canRate": true, "ratings": )" +
         ratings + R"(, "dimensions": )" + dimensions + (more.empty() ? "" : ", " + more) + "}}";
}

// The body of a request, compared without regard to member order.
inline nlohmann::json bodyOf(const RecordedRequest& request) { return nlohmann::json::parse(request.body); }

class LibraryCommandTest : public ::testing::Test {
 protected:
  struct Run {
    std::vector<std::string> args;
    std::string stdinText;
    bool signedIn = true;
  };

  RunResult runWith(const Run& given) {
    std::map<std::string, std::string> env = {{"PLOVRIN_HOST", service.url()}};
    if (given.signedIn) {
      env["PLOVRIN_TOKEN"] = "t0k";
    } else {
      // A configuration file that does not exist: nobody is signed in.
      env["PLOVRIN_CONFIG"] = ::testing::TempDir() + "/plovrin-no-such-config.json";
    }
    return runPlovrin(given.args, {.env = env, .stdinText = given.stdinText, .setup = [](App& app) {
                                     app.Now = [] { return localNoon(2026, 12, 3); };
                                   }});
  }
  RunResult run(std::vector<std::string> args, std::string stdinText = "") {
    return runWith(Run{std::move(args), std::move(stdinText)});
  }

  FakeService service;
};

}  // namespace plovrin::testing
