// Hostile and malformed bodies and addresses on the routes between people: every one is
// refused with a message, none crashes the sandbox or changes anything.
#include <gtest/gtest.h>

#include "sandbox/testing/test_people.h"

namespace plovrin::sandbox {
namespace {

// The cases run against one DemoPeople, so a body that was wrongly accepted would show in the
// state checks at the end. The setup takes the first notification and the first inbox
// recommendation by index, so the demo data must hold at least one of each.
TEST(SocialInput, MalformedBodiesAreRefusedWithAMessage) {
  DemoPeople people;
  std::string topic = "/v1/topics/" + people.topicOf("sandbox", "Films", "Arrival") + "/recommendations";
  std::string rating = "/v1/reactions/ratings/" + people.ratingOf("robin", "Films", "Paterson");
  std::string notification =
      "/v1/notifications/" +
      people.get("sandbox", "/v1/notifications").body["data"][0]["id"].get<std::string>();
  std::string received = "/v1/recommendations/" + people.get("sandbox", "/v1/recommendations")
                                                      .body["inbox"]["recommendations"][0]["id"]
                                                      .get<std::string>();
  // Each body has the wrong shape at a different depth: the whole body as an array, recipients as
  // an object, a string or a list of non-strings, a note that is an object. The reaction built
  // from "love\0" with length 5 keeps its NUL; without the length the string would end at the NUL
  // and be plain "love".
  struct Case {
    const char* method;
    std::string path;
    JSON body;
  } cases[] = {
      {"POST", topic, JSON::array({"robin"})},
      {"POST", topic, {{"recipients", {{"robin", 1}}}}},
      {"POST", topic, {{"recipients", JSON::array({nullptr, 7, JSON::array()})}}},
      {"POST", topic, {{"recipients", "robin"}}},
      {"POST", topic, {{"recipients", JSON::array({"robin"})}, {"note", JSON::object()}}},
      {"PUT", rating, {{"reaction", 5}}},
      {"PUT", rating, {{"reaction", "LOVE"}}},
      {"PUT", rating, {{"reaction", std::string("love\0", 5)}}},
      {"PUT", notification, {{"read", JSON::array()}}},
      {"PUT", notification, {{"read", "perhaps"}}},
      {"PUT", "/v1/recap/2025/share", {{"shared", "maybe"}}},
      {"POST", received + "/accept", {{"category", 7}}},
      {"POST", received + "/accept", {{"category", JSON::array({"films"})}}},
      {"POST", rating + "/plan", {{"category", {{"id", "x"}}}}},
  };
  for (const auto& c : cases) {
    Answer answer = people.send("sandbox", c.method, c.path, c.body);
    EXPECT_GE(answer.status, 400) << c.method << " " << c.path << " " << c.body;
    // Together with the check above, only a 4xx passes: a 5xx would mean the bad body got beyond
    // the input checks and failed further in.
    EXPECT_LT(answer.status, 500) << c.method << " " << c.path << " " << c.body << ": " << answer.text;
    EXPECT_TRUE(answer.body.is_object() && answer.body.contains("message")) << answer.text;
  }
  // Nothing was sent, reacted, marked, shared or taken.
  EXPECT_EQ(people.get("robin", "/v1/recommendations").body["inbox"]["recommendations"], JSON::array());
  EXPECT_EQ(people.get("sandbox", rating).body["data"]["people"], JSON::array());
  // Two of the cases try to mark a notification read, so the count stays at 5 only if both left it
  // alone.
  EXPECT_EQ(people.get("sandbox", "/v1/notifications").body["unreadCount"], 5);
  EXPECT_EQ(people.get("sandbox", "/v1/recap/2025").body["isShared"], false);
  EXPECT_EQ(people.get("sandbox", "/v1/recommendations").body["inbox"]["recommendations"].size(), 1u);
}

TEST(SocialInput, StrangeNamesInAddressesAreMissingThings) {
  DemoPeople people;
  // Decoded, %2E%2E is "..", %00 is a NUL byte, %27%20OR%201%3D1 is "' OR 1=1", %C3%A9 is "é" and
  // %25 is a lone percent sign. Each has to be looked up as a plain name that matches nothing.
  for (const char* path :
       {"/v1/profiles/%2E%2E", "/v1/profiles/robin%00", "/v1/profiles/@@robin",
        "/v1/profiles/%27%20OR%201%3D1", "/v1/friends/%C3%A9/request", "/v1/profiles/robin/recap/-2025",
        "/v1/stories/ratings/%2F..%2F", "/v1/reactions/ratings/%25", "/v1/spaces/%00/feed"}) {
    std::string method = std::string(path).find("/request") != std::string::npos ? "POST" : "GET";
    Answer answer = people.send("sandbox", method, path);
    EXPECT_EQ(answer.status, 404) << path << ": " << answer.text;
  }
}

}  // namespace
}  // namespace plovrin::sandbox
