// Test helpers of the api tests: a Client aimed at a FakeService.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "fake_service/fake_service.h"
#include "support/json_text.h"

namespace plovrin::api {

// The context of every call in these tests: never cancelled.
inline const Context kCtx = Context::background();

// A JSON text the test knows is valid.
inline JSON parsed(std::string_view text) { return parseJSON(text).value(); }

inline ClientOptions optionsFor(const FakeService& service, std::string token = "",
                                std::string refreshToken = "") {
  ClientOptions options;
  options.BaseURL = service.url();
  options.Token = std::move(token);
  options.RefreshToken = std::move(refreshToken);
  return options;
}

inline std::unique_ptr<Client> clientFor(const FakeService& service, std::string token = "",
                                         std::string refreshToken = "") {
  return std::make_unique<Client>(optionsFor(service, std::move(token), std::move(refreshToken)));
}

// A JSON value on one line, for comparing request bodies.
inline std::string compact(const JSON& value) { return value.dump(); }

// The status of a result, for tables of calls that return different record types.
template <class T>
plovrin::Status done(const Result<T>& result) {
  if (!result) return result.error();
  return ok();
}

// Expects that exactly one request was recorded, with this method, raw path, raw query and JSON
// body ("" when no body is sent), a body being sent as JSON.
inline void expectOneRequest(const FakeService& service, std::string_view method, std::string_view path,
                             std::string_view query, std::string_view body) {
  ASSERT_EQ(service.count(), 1u);
  RecordedRequest got = service.last();
  EXPECT_EQ(got.method, method);
  EXPECT_EQ(got.path, path);
  EXPECT_EQ(got.rawQuery, query);
  if (body.empty()) {
    EXPECT_EQ(got.body, "");
  } else {
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    EXPECT_EQ(jsonText(got.body), jsonText(body));
  }
}

// One call of a table of routes, and the one request it must send.
struct RouteCase {
  std::string name;
  std::function<plovrin::Status(Client&)> call;
  std::string method;
  std::string path;
  std::string query;
  std::string body;  // "" when none is sent
};

// Makes each call against a service that answers every route under /v1/ with a message, and
// expects exactly the one request the case names.
inline void expectRoutes(FakeService& service, Client& client, const std::vector<RouteCase>& cases) {
  service.onPrefix("*", "/v1/", FakeService::json(200, R"({"message": "Done."})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    auto status = c.call(client);
    ASSERT_TRUE(status) << status.error().message();
    expectOneRequest(service, c.method, c.path, c.query, c.body);
  }
}

}  // namespace plovrin::api
