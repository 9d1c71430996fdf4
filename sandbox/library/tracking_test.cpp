// Tracking: status and progress of one topic, and the queue across categories and spaces.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Starts each test with one category and one topic that has neither a status nor a progress, so
// the tests can watch tracking begin. Dates come from the sandbox's clock, which moves only when a
// test advances it, and this is why exact dates can be expected.
class Tracking : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    books = createCategory(sandbox, {{"name", "Books"}, {"kind", "book"}})["id"];
    topic = addTopic(sandbox, books, {{"name", "Middlemarch"}})["id"];
  }
  // Tokens that outlast the days these tests let pass.
  TestSandbox sandbox{[](Settings& s) { s.tokenTtl = 30 * 24 * 3600; }};
  std::string books, topic;
};

TEST_F(Tracking, StatusIsSetDatedAndTakenOff) {
  std::string status = topicPath(books, topic, "/status");
  Answer started = sandbox.put(status, {{"status", "in_progress"}});
  ASSERT_EQ(started.status, 200) << started.text;
  // The whole object is compared, so the progress fields must be there as null even though only a
  // status was set.
  EXPECT_EQ(started.body["data"], JSON({{"status", "in_progress"},
                                        {"progressCurrent", nullptr},
                                        {"progressTotal", nullptr},
                                        {"progressUnit", nullptr},
                                        {"startedAt", "2026-01-01"},
                                        {"finishedAt", nullptr}}));
  // Three days on from 2026-01-01 the finish is dated 2026-01-04. The start must keep its first
  // date, since finishing does not set it again.
  sandbox.advance(3 * 24 * 3600);
  Answer finished = sandbox.put(status, {{"status", "finished"}});
  EXPECT_EQ(finished.body["data"]["startedAt"], "2026-01-01");
  EXPECT_EQ(finished.body["data"]["finishedAt"], "2026-01-04");

  // A word in the wrong case, an unknown word, a number and a null all end the same way: 422 with
  // the error under "status".
  for (JSON wrong : {JSON("Finished"), JSON("done"), JSON(3), JSON(nullptr)}) {
    Answer refused = sandbox.put(status, {{"status", wrong}});
    EXPECT_EQ(refused.status, 422) << wrong.dump();
    EXPECT_TRUE(refused.body["errors"].contains("status")) << wrong.dump();
  }

  EXPECT_EQ(sandbox.del(status).status, 200);
  // Null stands for no tracking at all, as opposed to an object with empty fields.
  EXPECT_EQ(sandbox.get(topicPath(books, topic)).body["data"]["tracking"], nullptr);
}

TEST_F(Tracking, ProgressChangesOnlyWhatIsSentAndStartsTracking) {
  std::string progress = topicPath(books, topic, "/progress");
  // The topic has no status yet, so saving progress must also start tracking it, as "in_progress".
  Answer first = sandbox.put(progress, {{"current", 120}, {"total", 880}, {"unit", "page"}});
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["data"]["status"], "in_progress");
  // 0 is a value like any other and must not be taken for a missing one. The total and unit are
  // not sent and stay as stored.
  Answer next = sandbox.put(progress, {{"current", 0}});
  EXPECT_EQ(next.body["data"]["progressCurrent"], 0);
  EXPECT_EQ(next.body["data"]["progressTotal"], 880);
  EXPECT_EQ(next.body["data"]["progressUnit"], "page");

  // The cases build on the stored 0 of 880 pages: 900 alone is refused because it passes the
  // stored total. "pages" fails because the unit is "page", and an empty body is reported under
  // "current".
  struct Case {
    JSON body;
    std::string field;
  } cases[] = {
      {{{"current", 900}}, "current"}, {{{"current", -1}}, "current"}, {{{"total", 0}}, "total"},
      {{{"unit", "pages"}}, "unit"},   {JSON::object(), "current"},
  };
  for (const auto& c : cases) {
    Answer refused = sandbox.put(progress, c.body);
    EXPECT_EQ(refused.status, 422) << c.body.dump();
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.body.dump() << " " << refused.text;
  }
}

TEST_F(Tracking, TheQueueListsOneStatusAcrossCategories) {
  std::string films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
  std::string dune = addTopic(sandbox, films, {{"name", "Dune"}, {"status", "planned"}})["id"];
  // Puts Piranesi a minute after Dune, so the order by latest change does not rest on a tie.
  sandbox.advance(60);
  addTopic(sandbox, books,
           {{"name", "Piranesi"}, {"status", "planned"}, {"rate_now", true}, {"overall_score", 9}});
  // Finished, so the default queue of planned topics must leave it out.
  addTopic(sandbox, books, {{"name", "Emma"}, {"status", "finished"}});

  Answer planned = sandbox.get("/v1/tracking");
  ASSERT_EQ(planned.status, 200) << planned.text;
  ASSERT_EQ(planned.body["items"].size(), 2u);
  EXPECT_EQ(planned.body["items"][0]["name"], "Piranesi");  // the latest change first
  EXPECT_EQ(planned.body["items"][0]["rating"], 9);
  EXPECT_EQ(planned.body["items"][0]["kind"], "book");
  EXPECT_EQ(planned.body["items"][0]["tracking"]["status"], "planned");
  EXPECT_EQ(planned.body["items"][1]["id"], dune);
  EXPECT_EQ(planned.body["items"][1]["categoryId"], films);
  EXPECT_EQ(planned.body["items"][1]["rating"], nullptr);
  EXPECT_EQ(planned.body["meta"]["total"], 2);
  EXPECT_EQ(planned.body["meta"]["current_page"], 1);

  // Emma is the only finished topic, so the filter by status shows just what the default queue
  // hid.
  EXPECT_EQ(sandbox.get("/v1/tracking?status=finished").body["items"][0]["name"], "Emma");
  EXPECT_EQ(sandbox.get("/v1/tracking?kind=movie").body["items"].size(), 1u);
  // Books holds three topics, but Emma is finished and Middlemarch was never tracked, so Piranesi
  // alone is left.
  EXPECT_EQ(sandbox.get("/v1/tracking?category=" + books).body["items"].size(), 1u);
  EXPECT_EQ(sandbox.get("/v1/tracking?search=dun").body["items"].size(), 1u);
  // An unknown status is an error and not an empty queue, so a misspelt filter does not pass
  // unnoticed.
  EXPECT_EQ(sandbox.get("/v1/tracking?status=someday").status, 422);
}

}  // namespace
}  // namespace plovrin::sandbox
