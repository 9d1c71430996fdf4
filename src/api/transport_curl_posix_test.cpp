// libcurl's side of the transport: what it takes from the environment, and a machine without
// libcurl. The rest of the transport's behaviour is tested through the client (transport_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/client.h"
#include "api/transport_curl.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace transport_curl_test {

const std::string kToken = "SECRET-ACCESS-7f3a";

void expectNoSecret(const Error& err) {
  for (std::optional<Error> link = err; link; link = link->cause()) {
    EXPECT_EQ(link->message().find(kToken), std::string::npos) << link->message();
    EXPECT_EQ(link->message().find("Bearer"), std::string::npos) << link->message();
  }
}

class CurlTransport : public ::testing::Test {
 public:
  FakeService service;
};

TEST_F(CurlTransport, ProxiesComeFromTheEnvironment) {
  // The proxy is a FakeService; the address behind it is never resolved or reached.
  FakeService proxy;
  proxy.on("GET", "http://plovrin-proxied.invalid/v1/me",
           FakeService::json(200, R"({"data": {"username": "via"}})"));
  const char* saved = std::getenv("http_proxy");
  std::string savedValue = saved ? saved : "";
  const char* savedNo = std::getenv("no_proxy");
  std::string savedNoValue = savedNo ? savedNo : "";
  setenv("http_proxy", proxy.url().c_str(), 1);
  unsetenv("no_proxy");
  ClientOptions options;
  options.BaseURL = "http://plovrin-proxied.invalid";
  Client client(options);
  auto me = client.Me(kCtx);
  // This machine's own addresses are never proxied.
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"username": "direct"}})"));
  auto direct = clientFor(service)->Me(kCtx);
  if (saved) {
    setenv("http_proxy", savedValue.c_str(), 1);
  } else {
    unsetenv("http_proxy");
  }
  if (savedNo) setenv("no_proxy", savedNoValue.c_str(), 1);
  ASSERT_TRUE(me) << me.error().message();
  EXPECT_EQ(me->Username, "via");
  ASSERT_TRUE(direct) << direct.error().message();
  EXPECT_EQ(direct->Username, "direct");
  EXPECT_EQ(proxy.count(), 1u);
}

// A machine without libcurl: each request fails as a connection failure does (exit 1 above the
// client), naming the library, and nothing is sent.
TEST_F(CurlTransport, WithoutLibcurlEveryRequestFailsNamingIt) {
  service.on("GET", "/v1/me", FakeService::json(200, "{}"));
  int opened = 0;
  auto absent = [&opened]() -> Result<const CurlLibrary*> {
    ++opened;
    auto curl = openCurlLibrary({"libplovrin-absent-curl.so.4"});
    if (!curl) return curl.error();
    return Error("libplovrin-absent-curl.so.4 was expected not to load");
  };
  ClientOptions options = optionsFor(service, kToken);
  options.Transport = newCurlTransport(absent);
  EXPECT_EQ(opened, 0) << "making the transport must not load libcurl";
  Client client(options);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto reply = client.Do(kCtx, "GET", "me");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message(), "Get \"" + service.url() +
                                           "/v1/me\": load libcurl: libplovrin-absent-curl.so.4: cannot open "
                                           "shared object file: No such file or directory");
    EXPECT_EQ(errorAs<ServiceError>(reply.error()), nullptr);
    expectNoSecret(reply.error());
  }
  EXPECT_GT(opened, 0);
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace transport_curl_test
}  // namespace plovrin::api
