// Test helpers of the library commands (topics, ratings, tracking, notes): the command fixture
// with runs signed in or not, the ids of one topic that resolve without a request, and the
// service's reply for reading that topic.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin::testing {

inline constexpr const char* kCategoryID = "films-k7qm2x";
inline constexpr const char* kTopicID = "past-lives-a8b2c9";
inline const std::string kTopicPath = "/v1/categories/films-k7qm2x/topics/past-lives-a8b2c9";

// The reply to reading Past Lives in Films on a 1 to 10 scale; the members given are the topic's
// ratings and dimensions, and any further members of the topic ("tracking": {...}).
inline std::string topicReply(const std::string& ratings = "[]", const std::string& dimensions = "[]",
                              const std::string& more = "") {
  return R"({"category": {"id": "films-k7qm2x", "name": "Films"},
             "data": {"id": "past-lives-a8b2c9", "name": "Past Lives", "categoryId": "films-k7qm2x",
                      "scale": 10, "scaleMin": 1, "canRate": true, "ratings": )" +
         ratings + R"(, "dimensions": )" + dimensions + (more.empty() ? "" : ", " + more) + "}}";
}

// The command tests of the library commands; `runWith` says whether the run is signed in.
class LibraryCommandTest : public CommandTest {
 protected:
  struct Run {
    std::vector<std::string> args;
    std::string stdinText;
    bool signedIn = true;
  };

  RunResult runWith(const Run& given) {
    RunOptions options{.stdinText = given.stdinText};
    return given.signedIn ? run(given.args, options) : signedOut(given.args, options);
  }
};

}  // namespace plovrin::testing
