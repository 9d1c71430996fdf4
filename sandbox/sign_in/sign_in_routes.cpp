// The sign-in server under /oauth/ (device authorization and the token endpoint, with the
// error codes of RFC 8628 and RFC 6749) and the account routes "me" and "session".
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/sign_in/device_codes.h"

namespace plovrin::sandbox {

namespace {

// The sign-in server's error form: {"error", "error_description", "message"}. Returned as a
// reply, not an error, so that what the poll changed (its time, a longer interval) is kept.
Reply oauthError(int status, const std::string& code, const std::string& description) {
  return jsonReply(JSON{{"error", code}, {"error_description", description}, {"message", description}},
                   status);
}

// A missing field and one that is not a string both give "", which the handlers treat as missing.
// The conditional yields a temporary JSON, kept alive by the const reference until the function
// returns.
std::string formText(const Call& call, const std::string& key) {
  const JSON& value = call.body.contains(key) ? call.body.at(key) : JSON();
  return value.is_string() ? value.get<std::string>() : std::string();
}

// The account that --auto-approve names, or the first one; nothing when the named one is missing.
Result<std::optional<User>> autoApprovedAccount(const Call& call) {
  if (!call.settings.autoApproveAccount.empty()) return userNamed(call.db, call.settings.autoApproveAccount);
  PLOVRIN_TRY(auto user, primaryUser(call.db, call.now));
  return std::optional<User>(user);
}

Result<Reply> startDeviceSignIn(Call& call) {
  std::string clientID = formText(call, "client_id");
  if (clientID.empty()) return oauthError(400, "invalid_request", "client_id is missing");
  std::string scope = formText(call, "scope");
  // A request without a scope is accepted as well, since newDeviceCode stores cli:use in either
  // case.
  if (!scope.empty() && scope != "cli:use") {
    return oauthError(400, "invalid_scope", fmt::format("the scope {} is not known; ask for cli:use", scope));
  }
  std::optional<int64_t> approvedFor;
  // The account is looked up before the code is created, so a refusal here leaves no device code
  // behind.
  if (call.settings.autoApprove) {
    PLOVRIN_TRY(auto user, autoApprovedAccount(call));
    if (!user) {
      return oauthError(500, "server_error",
                        fmt::format("the sandbox approves sign-ins for {}, but there is no such account",
                                    call.settings.autoApproveAccount));
    }
    approvedFor = user->id;
  }
  PLOVRIN_TRY(auto code, newDeviceCode(call.db, call.settings, clientID, approvedFor, call.now));
  std::string page = call.baseURL + "/device";
  // expires_in is a duration, not a time: expiresAt was set to now plus the configured lifetime,
  // so the subtraction gives that lifetime back.
  return jsonReply(JSON{{"device_code", code.deviceCode},
                        {"user_code", code.userCode},
                        {"verification_uri", page},
                        {"verification_uri_complete", page + "?user_code=" + code.userCode},
                        {"expires_in", code.expiresAt - call.now},
                        {"interval", code.interval}});
}

// Answers one poll. The order of the checks decides which error the client sees: first whether the
// code is known, then used or declined, then expired, then approved, and only at the end whether
// the poll came too soon.
Result<Reply> deviceCodeGrant(Call& call, const std::string& clientID) {
  std::string secret = formText(call, "device_code");
  if (secret.empty()) return oauthError(400, "invalid_request", "device_code is missing");
  PLOVRIN_TRY(auto found, deviceCodeBySecret(call.db, secret));
  // A code that was issued to another client gets the same answer as one that does not exist.
  if (!found || found->clientID != clientID) {
    return oauthError(400, "invalid_grant", "the device code is not known");
  }
  DeviceCode& code = *found;
  // These two states come before the expiry check, so a used or declined code keeps its own error
  // after its time has run out.
  if (code.state == "used") return oauthError(400, "invalid_grant", "the device code was used already");
  if (code.state == "denied") return oauthError(400, "access_denied", "the sign-in was declined");
  // The limit itself counts as expired: a code with expiresAt 1900 is still good at 1899 and
  // refused at 1900. This holds for an approved code too if the client has not collected its
  // tokens by then.
  if (call.now >= code.expiresAt) return oauthError(400, "expired_token", "the device code has expired");
  // Handled before the interval check, so a client gets its tokens even when it polls early. The
  // code is marked used first; if that fails, the function returns before a session is opened.
  if (code.state == "approved" && code.userID) {
    PLOVRIN_CHECK(setDeviceCodeState(call.db, code.id, "used", code.userID));
    PLOVRIN_TRY(auto tokens, openSession(call.db, call.settings, *code.userID, clientID, call.now));
    return jsonReply(tokensJSON(tokens));
  }
  // The first poll has no earlier time and is never too soon. With an interval of 5 and a poll at
  // 100, a poll at 103 is early: it raises the interval to 10 and becomes the new starting point,
  // so the next one must wait until 113.
  bool tooSoon = code.lastPollAt && call.now - *code.lastPollAt < code.interval;
  if (tooSoon) {
    // A client that polls faster than asked waits 5 seconds longer from now on (RFC 8628 3.5).
    PLOVRIN_CHECK(notePoll(call.db, code.id, call.now, code.interval + 5));
    return oauthError(400, "slow_down", "polling too often; wait longer between requests");
  }
  // The interval is written back as it was, so an earlier slow_down stays in force while the poll
  // time moves on.
  PLOVRIN_CHECK(notePoll(call.db, code.id, call.now, code.interval));
  return oauthError(400, "authorization_pending", "the code has not been approved yet");
}

// No tokens from renewSession means the refresh token was refused and becomes invalid_grant; a
// failure inside it is passed on as an error instead.
Result<Reply> refreshGrant(Call& call, const std::string& clientID) {
  std::string refresh = formText(call, "refresh_token");
  if (refresh.empty()) return oauthError(400, "invalid_request", "refresh_token is missing");
  PLOVRIN_TRY(auto tokens, renewSession(call.db, call.settings, refresh, clientID, call.now));
  if (!tokens) return oauthError(400, "invalid_grant", "the refresh token is not valid; sign in again");
  return jsonReply(tokensJSON(*tokens));
}

// The client id is checked before the grant type, so both grant handlers can rely on it being
// non-empty.
Result<Reply> issueToken(Call& call) {
  std::string clientID = formText(call, "client_id");
  if (clientID.empty()) return oauthError(400, "invalid_request", "client_id is missing");
  std::string grant = formText(call, "grant_type");
  if (grant == "urn:ietf:params:oauth:grant-type:device_code") return deviceCodeGrant(call, clientID);
  if (grant == "refresh_token") return refreshGrant(call, clientID);
  if (grant.empty()) return oauthError(400, "invalid_request", "grant_type is missing");
  return oauthError(400, "unsupported_grant_type", fmt::format("the grant type {} is not supported", grant));
}

Result<Reply> me(Call& call) { return jsonReply(JSON{{"data", accountJSON(call.me())}}); }

// Closes the session of the token that this very request was sent with, so the caller cannot name
// another one.
Result<Reply> signOut(Call& call) {
  PLOVRIN_CHECK(closeSession(call.db, call.token));
  return jsonReply(JSON{{"message", "Signed out."}});
}

}  // namespace

// The two /oauth/ routes are open to anyone because a client has no access token until they have
// answered; the account routes need one.
void addSignInRoutes(Router& router) {
  router.add("POST", "/oauth/device/code", Access::anyone, startDeviceSignIn);
  router.add("POST", "/oauth/token", Access::anyone, issueToken);
  router.add("GET", "/v1/me", Access::signedIn, me);
  router.add("DELETE", "/v1/session", Access::signedIn, signOut);
}

}  // namespace plovrin::sandbox
