// The device sign-in (OAuth 2.0 device authorization grant): ask the sign-in server for a code,
// let the user approve it in a browser, poll until the approval turns into tokens; and signing
// out. All exchanges go through Client::oauth, which turns the sign-in server's four device-flow
// codes into fixed errors (oauth.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "api/client.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// The reply to the start of a sign-in (JSON "device_code", "user_code", "verification_uri",
// "verification_uri_complete", "interval").
struct DeviceCode {
  std::string DeviceCode;  // the secret the program polls with; never shown
  std::string UserCode;
  std::string VerificationURI;
  std::string VerificationURIComplete;
  int Interval = 0;  // seconds between polls

  // The user code in upper case; a code of eight bytes as two groups of four joined by "-".
  std::string Display() const;
};

// Waits for the duration, or fails (the context ended).
using WaitFunc = std::function<Status(const Context&, std::chrono::milliseconds)>;

// Asks the sign-in server for a device code (scope "cli:use").
Result<DeviceCode> StartSignIn(Client& client, const Context& ctx);
// One poll: the tokens once the code is approved, else the sign-in server's error.
Result<Tokens> FinishSignIn(Client& client, const Context& ctx, const DeviceCode& code);
// Polls after each pause until the code is approved, declined or expired. "slow_down" makes
// every later pause 5 seconds longer; "authorization_pending" goes on; any other error, or a
// failed wait, ends it.
Result<Tokens> WaitForSignIn(Client& client, const Context& ctx, const DeviceCode& code,
                             const WaitFunc& wait);
// Ends the session of the Client's token on the service.
Status Logout(Client& client, const Context& ctx);

}  // namespace plovrin::api
