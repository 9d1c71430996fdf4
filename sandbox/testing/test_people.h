// Test support for what happens between people: the demo sandbox with every demo account
// signed in, so that a test can act as any of them, and ways to find their records.
#pragma once

#include <map>
#include <string>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {

// The demo accounts: sandbox, friends with robin and ash; jules asked sandbox to be friends,
// sandbox asked noor; kit is a friend of robin and ash.
class DemoPeople {
 public:
  DemoPeople();

  TestSandbox sandbox{{}, true};

  Answer send(const std::string& who, const std::string& method, const std::string& path,
              const JSON& body = JSON::object());
  Answer get(const std::string& who, const std::string& path);
  Answer post(const std::string& who, const std::string& path, const JSON& body = JSON::object());
  Answer put(const std::string& who, const std::string& path, const JSON& body = JSON::object());
  Answer del(const std::string& who, const std::string& path);

  // The id of the category of `who`'s own library with this name.
  std::string categoryOf(const std::string& who, const std::string& category);
  // The id of `who`'s topic with this name in that category.
  std::string topicOf(const std::string& who, const std::string& category, const std::string& topic);
  // The id of `who`'s newest rating of that topic.
  std::string ratingOf(const std::string& who, const std::string& category, const std::string& topic);

 private:
  std::map<std::string, std::string> tokens_;
};

// The usernames of the people (or the values of `key`) in a list, in its order.
std::vector<std::string> usernamesIn(const JSON& list, const std::string& key = "username");

}  // namespace plovrin::sandbox
