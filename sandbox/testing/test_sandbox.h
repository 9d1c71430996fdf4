// Test support: a sandbox running in-process on 127.0.0.1 and a free port, with its state in
// memory and a clock that the test moves by hand, and a small client that speaks to it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sandbox/server/refusal.h"
#include "sandbox/server/sandbox.h"

namespace plovrin::sandbox {

struct Answer {
  int status = 0;
  JSON body;  // null when the reply is not JSON
  std::string text;
  httplib::Headers headers;

  std::string header(const std::string& name) const;
};

struct SignIn {
  std::string access;
  std::string refresh;
};

class TestSandbox {
 public:
  // `adjust` changes the settings before the sandbox starts; `seed` fills the demo library;
  // `faults` makes requests fail on purpose.
  explicit TestSandbox(const std::function<void(Settings&)>& adjust = {}, bool seed = false,
                       const FaultPlan& faults = {});
  ~TestSandbox();

  int64_t now() const { return clock_->load(); }
  // Moves the clock, and waits for the imports to take the rows that fell due.
  void advance(int64_t seconds);
  const std::string& baseURL() const { return baseURL_; }
  int port() const { return port_; }

  // The token sent as the bearer token when a call names none.
  std::string token;

  Answer send(const std::string& method, const std::string& path, const JSON* body, const std::string& token);
  Answer get(const std::string& path) { return send("GET", path, nullptr, token); }
  Answer post(const std::string& path, const JSON& body) { return send("POST", path, &body, token); }
  Answer put(const std::string& path, const JSON& body) { return send("PUT", path, &body, token); }
  Answer del(const std::string& path) { return send("DELETE", path, nullptr, token); }
  // A POST of a url-encoded form, as the sign-in server and the approval page take them.
  Answer form(const std::string& path, const httplib::Params& fields);
  // A POST of a multipart form with the bearer token.
  Answer multipart(const std::string& path, const httplib::MultipartFormDataItems& items);
  // A request with a raw body and content type.
  Answer raw(const std::string& method, const std::string& path, const std::string& body,
             const std::string& contentType);

  // Fills the bench library of `--seed bench:N` (at once: tests use small ones).
  Status seedBench(int topics) { return sandbox_->seedBench(topics); }

  // Signs the account in through the device flow and the approval page, and makes its access
  // token the default one.
  SignIn signIn(const std::string& username = "sandbox");

 private:
  std::shared_ptr<std::atomic<int64_t>> clock_;
  std::unique_ptr<Sandbox> sandbox_;
  std::thread server_;
  std::string host_ = "127.0.0.1";
  int port_ = 0;
  std::string baseURL_;
};

// The public id of a category, topic... with this name in a "data" list.
std::string idNamed(const JSON& list, const std::string& name);

// Creates a category the way the program does: fetches the create form, sets the given keys
// and sends the whole form back. The reply's "data".
JSON createCategory(TestSandbox& sandbox, const JSON& changes, const std::string& space = "");

// Adds a topic with a JSON body holding at least its name; the reply's "data".
JSON addTopic(TestSandbox& sandbox, const std::string& category, const JSON& body);

// "/v1/categories/<category>/topics/<topic>" followed by `rest`.
std::string topicPath(const std::string& category, const std::string& topic, const std::string& rest = "");

}  // namespace plovrin::sandbox
