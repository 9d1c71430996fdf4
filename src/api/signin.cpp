/*
 * Runs the device sign-in on top of Client::oauth and decodes the replies into DeviceCode and
 * Tokens. StartSignIn yields the code that the later steps need; WaitForSignIn then alternates a
 * pause with one FinishSignIn poll and decides from the error whether to go on. No state is kept
 * between calls, so the caller carries the DeviceCode from one step to the next.
 */
#include "api/signin.h"

#include "api/oauth.h"
#include "api/record_reply.h"
#include "build_info.h"
#include "support/record_codec.h"

namespace plovrin::api {

PLOVRIN_DECLARE_RECORD(DeviceCode);
PLOVRIN_RECORD(DeviceCode, field("device_code", &DeviceCode::DeviceCode),
               field("user_code", &DeviceCode::UserCode),
               field("verification_uri", &DeviceCode::VerificationURI),
               field("verification_uri_complete", &DeviceCode::VerificationURIComplete),
               field("interval", &DeviceCode::Interval))

namespace {

constexpr const char* kScope = "cli:use";
constexpr const char* kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
constexpr std::chrono::seconds kSlowDownStep{5};

}  // namespace

// Only ASCII letters are changed, whatever the locale. The length is counted in bytes, dashes
// included.
std::string DeviceCode::Display() const {
  std::string shown = UserCode;
  for (char& c : shown) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Eight characters read more easily as two groups of four.
  if (shown.size() == 8) shown.insert(4, "-");
  return shown;
}

Result<DeviceCode> StartSignIn(Client& client, const Context& ctx) {
  DeviceCode code;
  PLOVRIN_CHECK(client.oauth(ctx, "device/code", {{"client_id", {build::kClientID}}, {"scope", {kScope}}},
                             [&code](const JSON& reply) { return fromJSON(reply, code); }));
  return code;
}

Result<Tokens> FinishSignIn(Client& client, const Context& ctx, const DeviceCode& code) {
  Tokens tokens;
  PLOVRIN_CHECK(client.oauth(
      ctx, "token",
      {{"grant_type", {kDeviceGrant}}, {"client_id", {build::kClientID}}, {"device_code", {code.DeviceCode}}},
      into(tokens)));
  PLOVRIN_CHECK(requireAccessToken(tokens));
  return tokens;
}

Result<Tokens> WaitForSignIn(Client& client, const Context& ctx, const DeviceCode& code,
                             const WaitFunc& wait) {
  std::chrono::milliseconds pause = std::chrono::seconds(code.Interval);
  // The sign-in server ends the wait (approved, declined or expired), or the context does.
  while (true) {
    // The pause comes before the first poll as well, and a failed wait returns before another
    // request is sent. An empty wait function means the context's own sleep.
    PLOVRIN_CHECK(wait ? wait(ctx, pause) : ctx.sleep(pause));
    auto tokens = FinishSignIn(client, ctx, code);
    if (tokens) return tokens;
    if (isOAuthError(tokens.error(), kSlowDown)) {
      // The longer pause is kept for the rest of the wait: an interval of 3 with two "slow_down"
      // replies gives pauses of 3, 8 and 13 seconds.
      pause += kSlowDownStep;
    } else if (!isOAuthError(tokens.error(), kAuthorizationPending)) {
      return tokens.error();
    }
  }
}

Status Logout(Client& client, const Context& ctx) { return client.Send(ctx, "DELETE", "session"); }

}  // namespace plovrin::api
