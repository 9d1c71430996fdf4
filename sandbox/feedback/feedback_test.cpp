// Feedback and reports over HTTP: sent as JSON or as a form with a screenshot, listed with the
// team's replies (the demo has one), and reports of what the sender can see, once each.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"
#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

const JSON kContext = {{"page", "cli"}, {"theme", "terminal"}, {"viewport", "terminal"}};

// The list comes back newest first, which the indexes below rely on: the demo's answered idea is
// at 1 before anything is sent, and afterwards the picture report is at 0 and the JSON idea at 1.
TEST(Feedback, TheDemoHasAnAnsweredIdeaAndNewFeedbackComesFirst) {
  TestSandbox sandbox({}, true);
  sandbox.signIn();
  JSON before = sandbox.get("/v1/feedback").body["data"];
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[1]["status"], "answered");
  EXPECT_TRUE(before[1]["reply"].is_string());
  EXPECT_TRUE(before[1]["repliedAt"].is_string());

  // The blanks around the message are deliberate: the list must give it back without them.
  Answer sent = sandbox.post(
      "/v1/feedback", {{"type", "idea"}, {"message", "  Dark mode, please.  "}, {"context", kContext}});
  ASSERT_EQ(sent.status, 201) << sent.text;
  // Eight bytes of PNG signature and four of filler make the length of 12.
  const std::string png("\x89PNG\r\n\x1a\n0000", 12);
  // A form has no nested objects, so the context's page travels under a bracketed key.
  Answer withPicture = sandbox.multipart("/v1/feedback", {{"type", "problem", "", ""},
                                                          {"message", "The table wraps.", "", ""},
                                                          {"context[page]", "cli", "", ""},
                                                          {"screenshot", png, "wrap.png", "image/png"}});
  ASSERT_EQ(withPicture.status, 201) << withPicture.text;
  JSON after = sandbox.get("/v1/feedback").body["data"];
  // Two from the demo and two just sent; a shorter list must stop the test here, before it is
  // indexed.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0]["message"], "The table wraps.");
  EXPECT_TRUE(after[0]["hasScreenshot"]);
  EXPECT_EQ(after[1]["message"], "Dark mode, please.");
  EXPECT_EQ(after[1]["status"], "received");
  EXPECT_EQ(after[1]["reply"], nullptr);
}

TEST(Feedback, AMessageThatCannotBeTakenIsRefused) {
  TestSandbox sandbox;
  sandbox.signIn();
  // Each body breaks one rule, and `field` is the key the 422 answer must have under `errors`. A
  // message of blanks and a line break counts as no message.
  struct Case {
    JSON body;
    const char* field;
  } cases[] = {
      {{{"type", "rant"}, {"message", "hi"}}, "type"},
      {{{"type", "idea"}, {"message", " \n "}}, "message"},
      {{{"type", "idea"}, {"message", std::string(5001, 'x')}}, "message"},
      {{{"type", "idea"}, {"message", "hi"}, {"context", "cli"}}, "context"},
  };
  for (const auto& c : cases) {
    Answer refused = sandbox.post("/v1/feedback", c.body);
    EXPECT_EQ(refused.status, 422) << c.field;
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << refused.text;
  }
  // The name and declared type both say PNG while the content is a shell script's first line, so
  // the refusal has to come from the bytes.
  Answer notAnImage = sandbox.multipart("/v1/feedback", {{"type", "idea", "", ""},
                                                         {"message", "hi", "", ""},
                                                         {"screenshot", "#!/bin/sh", "x.png", "image/png"}});
  EXPECT_EQ(notAnImage.status, 422);
  // This sandbox starts with no feedback, so an empty list shows that none of the five refused
  // sends was stored.
  EXPECT_EQ(sandbox.get("/v1/feedback").body["data"].size(), 0u);
}

TEST(Reports, WhatTheReporterCanSeeIsReportedOnceAndListed) {
  DemoPeople people;
  std::string arrival = people.topicOf("sandbox", "Films", "Arrival");
  // Robin looks up the private topic, since the id has to be real for the 404 to show that the
  // sandbox user cannot see it.
  std::string diary = people.categoryOf("robin", "Diary");
  Answer diaryTopics = people.get("robin", "/v1/categories/" + diary + "/topics");
  std::string privateTopic = diaryTopics.body["data"][0]["id"];

  // The order matters: the first case creates the report on ash with 201, and the second must find
  // it and answer 200 without adding another.
  struct Case {
    const char* name;
    std::string type;
    std::string id;
    int status;
  } cases[] = {
      {"a profile", "profile", "ash", 201},           {"the same profile again", "profile", "ash", 200},
      {"one's own topic", "topic", arrival, 201},     {"someone's private topic", "topic", privateTopic, 404},
      {"nobody", "profile", "nobody-at-all", 404},    {"oneself", "profile", "sandbox", 422},
      {"an unknown kind", "space", "film-club", 422},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer = people.post(
        "sandbox", "/v1/reports",
        {{"target_type", c.type}, {"target_id", c.id}, {"reason", "spam"}, {"context", kContext}});
    EXPECT_EQ(answer.status, c.status) << answer.text;
  }
  JSON listed = people.get("sandbox", "/v1/feedback").body["data"];
  // Only the two cases answered 201 add to the list. Newest first, the topic report is at 0 and
  // the one on ash at 1.
  ASSERT_EQ(listed.size(), 4u);  // with the demo's two messages
  EXPECT_EQ(listed[1]["type"], "report");
  EXPECT_EQ(listed[1]["reason"], "spam");
  EXPECT_EQ(listed[1]["targetId"], "ash");
  // Only the presence of an error for `reason` is checked, so errors about the target would not
  // change the outcome.
  EXPECT_EQ(
      people.post("robin", "/v1/reports", {{"target_type", "note"}, {"target_id", "x"}, {"reason", "rude"}})
          .body["errors"]
          .contains("reason"),
      true);
}

}  // namespace
}  // namespace plovrin::sandbox
