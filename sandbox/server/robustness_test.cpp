// What no request may do: crash the sandbox, get past the judging of bodies, or lose or mix up
// writes when many arrive at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Signs in and creates one category before each test, so that requests are refused for what is
// wrong with them and not for a missing sign-in.
class Robustness : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}})["id"];
  }
  TestSandbox sandbox;
  std::string films;
};

TEST_F(Robustness, MalformedRequestsGetAnErrorReplyWithAMessage) {
  // The statuses mark how far a request got: 400 when the escapes or the JSON cannot be read or
  // the body is no object, 415 for a wrong content type, 422 when a field has the wrong type. The
  // row of 100000 nested brackets is there because handling such depth by recursion could exhaust
  // the stack, and 1e999 does not fit a double.
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    std::string type;
    int status;
  } cases[] = {
      {"POST", "/v1/categories", "{\"name\": ", "application/json", 400},
      {"POST", "/v1/categories", "[1, 2]", "application/json", 400},
      {"POST", "/v1/categories", "\"text\"", "application/json", 400},
      {"POST", "/v1/categories", std::string(100000, '[') + std::string(100000, ']'), "application/json",
       400},
      {"POST", "/v1/categories", "name=Films", "text/plain", 415},
      {"POST", "/v1/categories", "{\"name\": 5}", "application/json", 422},
      {"POST", "/v1/categories", "{\"name\": \"X\", \"dimensions\": 7}", "application/json", 422},
      {"POST", "/v1/categories", "{\"name\": \"X\", \"dimensions\": [5, null]}", "application/json", 422},
      {"POST", "/v1/categories/" + films + "/topics", "{\"name\": {\"a\": 1}}", "application/json", 422},
      {"POST", "/v1/categories/" + films + "/topics",
       "{\"name\": \"X\", \"rate_now\": true, \"overall_score\": 1e999}", "application/json", 400},
      {"POST", "/v1/categories/" + films + "/topics",
       "{\"name\": \"X\", \"rate_now\": true, \"dimension_ratings\": [1]}", "application/json", 422},
      {"PUT", "/v1/categories/" + films, "{\"rating_scale\": [10]}", "application/json", 422},
      {"POST", "/v1/categories/%zz/topics", "{}", "application/json", 400},
      {"GET", "/v1/categories?page=%", "", "", 400},
      {"GET", "/v1/nothing/here", "", "", 404},
      {"PATCH", "/v1/categories", "{}", "application/json", 405},
  };
  for (const auto& c : cases) {
    Answer answer =
        c.method == std::string("GET") ? sandbox.get(c.path) : sandbox.raw(c.method, c.path, c.body, c.type);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " " << c.body << ": " << answer.text;
    // The checks below look up keys, which only works on an object, so the test ends here if the
    // reply is something else.
    ASSERT_TRUE(answer.body.is_object()) << answer.text;
    // A missing message reads as "" and fails in the same way as an empty one.
    EXPECT_NE(answer.body.value("message", ""), "") << answer.text;
    EXPECT_TRUE(answer.body["errors"].is_object()) << answer.text;
  }
  // Still serving.
  EXPECT_EQ(sandbox.get("/v1/categories").status, 200);
}

TEST_F(Robustness, TextThatIsNotUtf8IsStoredAndRepliedWithoutFailing) {
  // The bytes E9 and FF do not form valid UTF-8 here. A JSON library may throw when asked to write
  // such text, so both the reply to this request and the list below are put to the test.
  Answer added = sandbox.multipart("/v1/categories/" + films + "/topics", {{"name", "Caf\xE9 \xFF", "", ""}});
  ASSERT_EQ(added.status, 201) << added.text;
  // Searches by the part of the name that is plain ASCII, in lower case, so the topic is found
  // whatever became of the other bytes.
  Answer listed = sandbox.get("/v1/categories/" + films + "/topics?search=caf");
  ASSERT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body["data"].size(), 1u);
}

// Eight threads each send ten rounds of a rating, a note and a topic, 80 of each kind, all to the
// same category. Afterwards the counts must add up exactly.
TEST_F(Robustness, ConcurrentWritesAreAllKeptAndEachGetsItsOwnID) {
  std::string topic = addTopic(sandbox, films, {{"name", "Arrival"}})["id"];
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  // Each thread appends only to its own inner list, and the outer one has its full size before the
  // threads start, so no lock is needed.
  std::vector<std::vector<int>> statuses(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // The thread's number is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The remainder keeps the score between 1 and 10 for each pair of t and i.
        JSON rating{{"overall_score", 1 + (t + i) % 10}};
        statuses[t].push_back(sandbox.post(topicPath(films, topic, "/ratings"), rating).status);
        statuses[t].push_back(sandbox.post(topicPath(films, topic, "/notes"), {{"body", "n"}}).status);
        // addTopic gives the topic and not a status, so an object counts as 201. The names are all
        // the same on purpose: topics may share a name and must still be kept apart.
        statuses[t].push_back(addTopic(sandbox, films, {{"name", "Same name"}}).is_object() ? 201 : 0);
      }
    });
  }
  // The lists are read only after all threads have ended.
  for (auto& thread : threads) thread.join();
  for (const auto& list : statuses) {
    for (int status : list) EXPECT_EQ(status, 201);
  }
  JSON ratings = sandbox.get(topicPath(films, topic)).body["data"]["ratings"];
  EXPECT_EQ(ratings.size(), size_t{kThreads * kEach});
  std::set<std::string> ids;
  for (const auto& r : ratings) ids.insert(r["id"].get<std::string>());
  // A set drops duplicates, so an id given out twice would make it smaller than 80.
  EXPECT_EQ(ids.size(), size_t{kThreads * kEach});
  // The 80 topics of the threads and "Arrival", which was added before them.
  EXPECT_EQ(sandbox.get("/v1/categories/" + films).body["data"]["topicsCount"], 1 + kThreads * kEach);
  size_t notes = 0;
  std::string cursor;
  // Follows the cursor from page to page until the reply has none. The 160 entries at 50 a page
  // take four pages, the last with 10, so entries lost or repeated between pages would change the
  // sum.
  do {
    Answer page = sandbox.get(
        topicPath(films, topic, "/notes?per_page=50" + (cursor.empty() ? "" : "&cursor=" + cursor)));
    notes += page.body["data"].size();
    cursor =
        page.body["meta"]["nextCursor"].is_string() ? page.body["meta"]["nextCursor"].get<std::string>() : "";
  } while (!cursor.empty());
  EXPECT_EQ(notes, size_t{2 * kThreads * kEach});  // each note, and each rating's entry
}

}  // namespace
}  // namespace plovrin::sandbox
