/*
 * Runs a sandbox on a thread of its own and talks to it over real HTTP, turning each result into
 * an Answer. The constructor opens, seeds and binds the sandbox before the thread starts, and the
 * destructor stops it before joining. The clock is shared between the test and the server thread,
 * hence atomic. signIn leaves its access token in the token member, which the shorthand calls,
 * multipart and raw then send. Failed expectations are recorded without ending the test, so
 * helpers may go on with empty values.
 */
#include "sandbox/testing/test_sandbox.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {

namespace {

// A missing reply is recorded as a test failure and gives an Answer with status 0, which no HTTP
// reply has.
Answer answerOf(const httplib::Result& result) {
  Answer answer;
  if (!result) {
    ADD_FAILURE() << "no reply: " << httplib::to_string(result.error());
    return answer;
  }
  answer.status = result->status;
  answer.text = result->body;
  answer.headers = result->headers;
  // Parsing with exceptions off marks a bad body as discarded; it is turned into null so that
  // tests can compare it like any other JSON value.
  answer.body = JSON::parse(result->body, nullptr, false);
  if (answer.body.is_discarded()) answer.body = nullptr;
  return answer;
}

// An empty token leaves the Authorization header out altogether, which is how a test sends a
// request as nobody.
httplib::Headers headersWith(const std::string& token) {
  httplib::Headers headers{{"Accept", "application/json"}};
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace

// The lookup ignores case, as httplib's header map does, and a missing header gives the same "" as
// an empty one.
std::string Answer::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? "" : found->second;
}

// Throws when a step fails, since a test has nothing to work with then. The thread is started
// last, so a throw before it leaves no running thread behind.
TestSandbox::TestSandbox(const std::function<void(Settings&)>& adjust, bool seed, const FaultPlan& faults)
    : clock_(std::make_shared<std::atomic<int64_t>>(1767225600)) {  // 2026-01-01T00:00:00Z
  Settings settings;
  // The lambda holds its own share of the clock, so the clock lives as long as any copy of the
  // settings does. adjust runs after this and can replace it.
  settings.clock = [clock = clock_] { return clock->load(); };
  if (adjust) adjust(settings);
  auto opened = Sandbox::open(":memory:", settings);
  if (!opened) throw std::runtime_error(opened.error().message());
  sandbox_ = std::move(*opened);
  if (seed) {
    if (auto seeded = sandbox_->seedDemo(); !seeded) throw std::runtime_error(seeded.error().message());
  }
  // Faults are put in after seeding, so that they are not yet in place while the demo library is
  // filled.
  if (faults.any()) sandbox_->injectFaults(faults);
  // Port 0 lets the system choose a free one, so sandboxes in parallel tests do not collide; the
  // port is known before the first client is made.
  auto port = sandbox_->bind(host_, 0);
  if (!port) throw std::runtime_error(port.error().message());
  port_ = *port;
  baseURL_ = "http://" + host_ + ":" + std::to_string(port_);
  server_ = std::thread([this] { sandbox_->serve(); });
}

// stop has to come before join, which waits for serve to return; destroying a thread that was not
// joined would end the program.
TestSandbox::~TestSandbox() {
  sandbox_->stop();
  server_.join();
}

// The clock moves first, because the catch-up measures which rows are due by the new time.
void TestSandbox::advance(int64_t seconds) {
  *clock_ += seconds;
  if (auto caughtUp = sandbox_->catchUpImports(); !caughtUp) ADD_FAILURE() << caughtUp.error().message();
}

// Each call opens a new client, so no connection state passes from one request to the next. A null
// body is sent as an empty payload, and a method other than the four named goes out as a POST.
Answer TestSandbox::send(const std::string& method, const std::string& path, const JSON* body,
                         const std::string& bearer) {
  httplib::Client client(host_, port_);
  httplib::Headers headers = headersWith(bearer);
  std::string payload = body ? body->dump() : "";
  const char* type = "application/json";
  if (method == "GET") return answerOf(client.Get(path, headers));
  if (method == "DELETE") return answerOf(client.Delete(path, headers, payload, type));
  if (method == "PUT") return answerOf(client.Put(path, headers, payload, type));
  if (method == "PATCH") return answerOf(client.Patch(path, headers, payload, type));
  return answerOf(client.Post(path, headers, payload, type));
}

// Sends no bearer token, even after a sign-in, since the sign-in steps run before there is one.
Answer TestSandbox::form(const std::string& path, const httplib::Params& fields) {
  httplib::Client client(host_, port_);
  return answerOf(client.Post(path, headersWith(""), fields));
}

Answer TestSandbox::multipart(const std::string& path, const httplib::MultipartFormDataItems& items) {
  httplib::Client client(host_, port_);
  return answerOf(client.Post(path, headersWith(token), items));
}

// The body goes out as given, so a test can send broken JSON or a wrong content type. There is no
// GET here: it would be sent as a POST.
Answer TestSandbox::raw(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& contentType) {
  httplib::Client client(host_, port_);
  const char* type = contentType.c_str();
  if (method == "PUT") return answerOf(client.Put(path, headersWith(token), body, type));
  if (method == "PATCH") return answerOf(client.Patch(path, headersWith(token), body, type));
  if (method == "DELETE") return answerOf(client.Delete(path, headersWith(token), body, type));
  return answerOf(client.Post(path, headersWith(token), body, type));
}

// The order matters: the code is requested, then approved with the user code, and only then
// exchanged by its device code, so the first exchange already finds it approved. The client id
// must be the same in the first and last step.
SignIn TestSandbox::signIn(const std::string& username) {
  const std::string clientID = "6f1c2a9e-4b7d-4e25-9c3a-8d2f0b5e7a14";
  Answer code = form("/oauth/device/code", {{"client_id", clientID}, {"scope", "cli:use"}});
  EXPECT_EQ(code.status, 200) << code.text;
  std::string userCode = code.body.value("user_code", "");
  Answer approved =
      form("/device", {{"user_code", userCode}, {"username", username}, {"decision", "approve"}});
  EXPECT_EQ(approved.status, 200) << approved.text;
  Answer tokens = form("/oauth/token", {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                        {"client_id", clientID},
                                        {"device_code", code.body.value("device_code", "")}});
  EXPECT_EQ(tokens.status, 200) << tokens.text;
  SignIn signIn{tokens.body.value("access_token", ""), tokens.body.value("refresh_token", "")};
  token = signIn.access;
  return signIn;
}

// The first match wins when names repeat.
std::string idNamed(const JSON& list, const std::string& name) {
  for (const auto& item : list) {
    if (item.value("name", "") == name) return item.value("id", "");
  }
  ADD_FAILURE() << "nothing named " << name << " in " << list.dump();
  return "";
}

// Keys in changes replace the form's values whole, nested objects included; keys not named keep
// what the form offered. An empty space means the user's own library, for the form as well as for
// the save.
JSON createCategory(TestSandbox& sandbox, const JSON& changes, const std::string& space) {
  Answer form = sandbox.get("/v1/categories/create" + (space.empty() ? "" : "?space=" + space));
  EXPECT_EQ(form.status, 200) << form.text;
  JSON filled = form.body["form"];
  for (const auto& [key, value] : changes.items()) filled[key] = value;
  Answer saved =
      sandbox.post(space.empty() ? "/v1/categories" : "/v1/spaces/" + space + "/categories", filled);
  EXPECT_EQ(saved.status, 201) << saved.text;
  return saved.body["data"];
}

JSON addTopic(TestSandbox& sandbox, const std::string& category, const JSON& body) {
  Answer added = sandbox.post("/v1/categories/" + category + "/topics", body);
  EXPECT_EQ(added.status, 201) << added.text;
  return added.body["data"];
}

// The parts are joined unescaped, and rest brings its own slash: "c1", "t1" and "/ratings" give
// "/v1/categories/c1/topics/t1/ratings".
std::string topicPath(const std::string& category, const std::string& topic, const std::string& rest) {
  return "/v1/categories/" + category + "/topics/" + topic + rest;
}

}  // namespace plovrin::sandbox
