// Test support for spaces: the demo sandbox with a space of its own, Book Club, whose owner is
// sandbox, with ash as an admin, robin and jules as members, and kit as a stranger to it; each
// of them signed in, so that a test can act as any of them.
#pragma once

#include <map>
#include <string>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {

class SpaceClub {
 public:
  SpaceClub();

  TestSandbox sandbox{{}, true};
  std::string club;  // Book Club's id
  // "/v1/spaces/<club>" followed by `rest`.
  std::string path(const std::string& rest = "") const { return "/v1/spaces/" + club + rest; }

  Answer send(const std::string& who, const std::string& method, const std::string& path,
              const JSON& body = JSON::object());
  Answer get(const std::string& who, const std::string& path) { return send(who, "GET", path); }
  Answer post(const std::string& who, const std::string& path, const JSON& body = JSON::object()) {
    return send(who, "POST", path, body);
  }
  Answer put(const std::string& who, const std::string& path, const JSON& body = JSON::object()) {
    return send(who, "PUT", path, body);
  }
  Answer del(const std::string& who, const std::string& path) { return send(who, "DELETE", path); }
  Answer multipart(const std::string& who, const std::string& path,
                   const httplib::MultipartFormDataItems& items);

  // Invites the person to Book Club as sandbox and answers for them; the invitation's id.
  std::string invite(const std::string& username);
  void join(const std::string& username);

  const std::string& tokenOf(const std::string& who);
  // Signs everyone in again on their next request: after the clock moved past their tokens.
  void forgetSignIns() { tokens_.clear(); }

 private:
  std::map<std::string, std::string> tokens_;
};

}  // namespace plovrin::sandbox
