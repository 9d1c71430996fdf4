// --auto-approve with an account: sign-ins are approved at once for that account, so that a
// script can act as a second person; an account that does not exist is named in the refusal.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

const char* const kAutoApproveClient = "6f1c2a9e-4b7d-4e25-9c3a-8d2f0b5e7a14";

// Asks for a device code and polls once: the account signed in, or "" with the reply's error.
std::string signedInAs(TestSandbox& sandbox, std::string* error = nullptr) {
  Answer code = sandbox.form("/oauth/device/code", {{"client_id", kAutoApproveClient}, {"scope", "cli:use"}});
  if (code.status != 200) {
    if (error) *error = code.body.value("error", "") + ": " + code.body.value("error_description", "");
    return "";
  }
  Answer tokens =
      sandbox.form("/oauth/token", {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                    {"client_id", kAutoApproveClient},
                                    {"device_code", code.body.value("device_code", "")}});
  if (tokens.status != 200) {
    if (error) *error = tokens.body.value("error", "");
    return "";
  }
  return sandbox.send("GET", "/v1/me", nullptr, tokens.body.value("access_token", ""))
      .body["data"]["username"];
}

TEST(AutoApprove, SignsInTheAccountNamedOrElseTheFirst) {
  struct Case {
    const char* account;
    const char* expected;
  } cases[] = {{"", "sandbox"}, {"robin", "robin"}, {"ROBIN", "robin"}};
  for (const auto& c : cases) {
    TestSandbox sandbox(
        [&](Settings& settings) {
          settings.autoApprove = true;
          settings.autoApproveAccount = c.account;
        },
        true);
    std::string error;
    EXPECT_EQ(signedInAs(sandbox, &error), c.expected) << c.account << " " << error;
  }
}

TEST(AutoApprove, AnAccountThatDoesNotExistIsNamed) {
  TestSandbox sandbox([](Settings& settings) {
    settings.autoApprove = true;
    settings.autoApproveAccount = "robin";  // there is no demo seed, so no robin
  });
  std::string error;
  EXPECT_EQ(signedInAs(sandbox, &error), "");
  EXPECT_EQ(error, "server_error: the sandbox approves sign-ins for robin, but there is no such account");
}

}  // namespace
}  // namespace plovrin::sandbox
