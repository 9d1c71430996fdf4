/*
 * Signs in a fixed set of demo accounts once and then sends each request with the token of the
 * person named. The finders go through the same requests as a test would, from category to topic
 * to rating, each looking up the id that the next path needs.
 */
#include "sandbox/testing/test_people.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {

// The sandbox member is already seeded and serving when this body runs, so the sign-ins can reach
// it.
DemoPeople::DemoPeople() {
  // Each sign-in also replaces the sandbox's default token; with "sandbox" last, calls made
  // directly on the sandbox member act as that account.
  for (const char* who : {"robin", "ash", "jules", "noor", "kit", "sandbox"})
    tokens_[who] = sandbox.signIn(who).access;
}

// A name that was not signed in makes tokens_.at throw std::out_of_range instead of sending a
// request without a token.
Answer DemoPeople::send(const std::string& who, const std::string& method, const std::string& path,
                        const JSON& body) {
  return sandbox.send(method, path, method == "GET" ? nullptr : &body, tokens_.at(who));
}

Answer DemoPeople::get(const std::string& who, const std::string& path) {
  return sandbox.send("GET", path, nullptr, tokens_.at(who));
}

Answer DemoPeople::post(const std::string& who, const std::string& path, const JSON& body) {
  return sandbox.send("POST", path, &body, tokens_.at(who));
}

Answer DemoPeople::put(const std::string& who, const std::string& path, const JSON& body) {
  return sandbox.send("PUT", path, &body, tokens_.at(who));
}

Answer DemoPeople::del(const std::string& who, const std::string& path) {
  return sandbox.send("DELETE", path, nullptr, tokens_.at(who));
}

// Looks at one page of 100, so a category beyond it counts as not found: the test fails and the id
// is "".
std::string DemoPeople::categoryOf(const std::string& who, const std::string& category) {
  return idNamed(get(who, "/v1/categories?per_page=100").body["data"], category);
}

std::string DemoPeople::topicOf(const std::string& who, const std::string& category,
                                const std::string& topic) {
  std::string categoryID = categoryOf(who, category);
  return idNamed(get(who, "/v1/categories/" + categoryID + "/topics?per_page=100").body["data"], topic);
}

// Takes the first entry of the topic's ratings, and so relies on the reply listing the newest
// first. With none it records a failure and gives "".
std::string DemoPeople::ratingOf(const std::string& who, const std::string& category,
                                 const std::string& topic) {
  std::string topicID = topicOf(who, category, topic);
  Answer shown = get(who, topicPath(categoryOf(who, category), topicID));
  EXPECT_EQ(shown.status, 200) << shown.text;
  const JSON& ratings = shown.body["data"]["ratings"];
  if (ratings.empty()) {
    ADD_FAILURE() << who << " has no rating of " << topic;
    return "";
  }
  return ratings[0]["id"];
}

// An item without the key gives "", so the result keeps the length and positions of the list.
std::vector<std::string> usernamesIn(const JSON& list, const std::string& key) {
  std::vector<std::string> values;
  for (const auto& item : list) values.push_back(item.value(key, ""));
  return values;
}

}  // namespace plovrin::sandbox
